#pragma once
// The data module of the game: the settings file, the saved-game file (one scrambled 860-byte
// record with a checksum) and how the game finds its data files on a case-sensitive file system.

#include "platform/dx/Input.h"
#include "tank/game/rules/DefineSpriteGeneral.h"

#include <QImage>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tank {

// The settings; key bindings and joystick choice live in the two input objects themselves.
struct TGameSettings {
    std::int32_t Credit = 999999;
    std::int32_t Difficulty = 2;
    bool DoDrawEx = true;
    bool ShowFPS = false;
    bool MoveMode = false;  // true: the time mode "Max100FPS"
    bool AutoPause = false;
    bool ShowMsg = true;
    std::int32_t GameSpeed = 0;
    std::int32_t ShadowAlpha = 160;  // 0..256
    std::int32_t NetworkSpeed = 5;
    QString P1Name;
    QString P2Name;
    platform::dx::TDXInput* P1Input = nullptr;  // not owned
    platform::dx::TDXInput* P2Input = nullptr;
};

// At most maxChars characters of text; a character outside the basic plane is never split.
QString CutByCharacter(const QString& text, int maxChars);

// Keys and joystick of a player's input as the game windows set them up: player 1 W, S, A, D, U,
// I and joystick 1; player 2 the arrows, NumPad4 and NumPad5 and joystick 2; joystick off.
void SetDefaultInput(platform::dx::TDXInput& input, int player);

// The program's path with its extension replaced by ".ini".
QString SettingsFileName();
void DefaultSettings(platform::dx::TDXInput* input1, platform::dx::TDXInput* input2,
                     TGameSettings& s);
// A missing key or a value out of its range keeps what s (or its input objects) held.
void ReadSettings(TGameSettings& s, const QString& fileName = SettingsFileName());
// Other keys and sections of the file stay as they are. False when the file cannot be written,
// which changes nothing; error, when given, receives why.
bool WriteSettings(const TGameSettings& s, const QString& fileName = SettingsFileName(),
                   QString* error = nullptr);

inline constexpr int SaveRecordSize = 860;
inline constexpr int SavedPlayerSize = 116;
inline constexpr int SavedPlayerCount = 2;

// A saved game. Text fields hold the 8-bit (GBK) bytes of the record's short strings.
struct TSaveRecord {
    std::uint32_t Checksum = 0;
    std::int32_t GameType = 0;  // 0 single game, 1 network host
    std::string ProviderName;   // up to 255 bytes
    std::string SessionName;    // up to 255 bytes
    std::string PlayerName;     // up to 15 bytes
    double GameStartTime = 0;   // days since 1899-12-30
    double SaveTime = 0;
    std::uint16_t StartDifficulty = 0;
    std::uint16_t Difficulty = 0;
    std::uint16_t StartCredits = 0;
    std::uint16_t Credits = 0;
    std::uint16_t StageIndex = 0;
    std::uint16_t StageNumber = 0;
    // The director's player blocks, as it writes them.
    std::array<std::array<std::uint8_t, SavedPlayerSize>, SavedPlayerCount> Players{};

    using Bytes = std::array<std::uint8_t, SaveRecordSize>;
    Bytes ToBytes() const;
    // A length byte beyond its field's room is cut to the room.
    static TSaveRecord FromBytes(const Bytes& data);
};

// A player's block of the record and the director's form of it.
TSavedPlayer DecodeSavedPlayer(const std::array<std::uint8_t, SavedPlayerSize>& block);
std::array<std::uint8_t, SavedPlayerSize> EncodeSavedPlayer(const TSavedPlayer& player);

std::uint32_t SaveChecksum(std::span<const std::uint8_t> data);
// Scrambling twice restores the data.
void ScrambleSave(std::span<std::uint8_t> data);

bool ReadSaveFile(const QString& fileName, TSaveRecord& rec);
// Writes a checksummed, scrambled copy of rec through a temporary file, so a failed write leaves
// the previous save whole; error, when given, receives why it failed.
bool WriteSaveFile(const QString& fileName, const TSaveRecord& rec, QString* error = nullptr);

// What makes a read save unfit to shape a game (a field out of its range, a broken name), or an
// empty text when every field is sound. A file can pass its checksum and still be hostile.
QString SaveRecordProblem(const TSaveRecord& rec);
// Puts a sound save's stage, times, difficulty, credits and players into the running game.
void ApplySaveRecord(const TSaveRecord& rec);
// The running game's stage, times, difficulty, credits and players as a save of a game window of
// type gameType, saved at saveTime; a network session's names are its own to add.
TSaveRecord RunningSaveRecord(std::int32_t gameType, double saveTime);

// The path of a data file named as the game writes it ("Save\Tank0001.sav"): backslashes are
// folder separators, and a name missing as written is matched ignoring case, component by
// component. Unmatched names come back with only their separators changed.
QString ResolveGameFile(const QString& name);
// A picture file of the game, or a null image when it is missing or cannot be decoded.
QImage LoadPicture(const QString& fileName);

}  // namespace tank
