/*
 * Reads and writes the game's INI settings and its one-record save file, checks saves and applies
 * them, and maps the game's backslash file names onto the real folders. Settings go through
 * range-checked reads, and a missing or bad value leaves the field as it was. A save is built by
 * RunningSaveRecord and turned into bytes by ToBytes. It is then checksummed with its checksum
 * field at zero and scrambled. Reading undoes those steps, and SaveRecordProblem must pass before
 * ApplySaveRecord writes the global stage state and the director's players.
 */
#include "tank/game/loop/CommonDM.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/RegularFile.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Text.h"
#include "tank/game/loop/GameState.h"
#include "tank/game/rules/DefineSpriteTables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>

namespace tank {

namespace {

// Any fixed 22 bytes serve; files written with another key fail the checksum.
constexpr std::array<std::uint8_t, 22> ScrambleKey{'F', 'e', 'r', 'r', 'o', 'b', 'r', 'a',
                                                   'n', 'd', '-', 'S', 'a', 'v', 'e', 'K',
                                                   'e', 'y', '-', '2', '2', '!'};

// Offsets and room of the record's fields.
constexpr std::size_t OffChecksum = 0;
// Each short string takes one length byte plus its room, so 8 + 256 gives the session's 264 and
// 520 + 16 gives the start time's 536. The players start at 628, and two 116-byte blocks end at
// 860, the record's size.
constexpr std::size_t OffGameType = 4;
constexpr std::size_t OffProvider = 8;
constexpr std::size_t OffSession = 264;
constexpr std::size_t OffPlayer = 520;
constexpr std::size_t OffStartTime = 536;
constexpr std::size_t OffSaveTime = 544;
constexpr std::size_t OffStartDifficulty = 552;
constexpr std::size_t OffDifficulty = 554;
constexpr std::size_t OffStartCredits = 556;
constexpr std::size_t OffCredits = 558;
constexpr std::size_t OffStageIndex = 560;
constexpr std::size_t OffStageNumber = 562;
constexpr std::size_t OffPlayers = 628;
constexpr std::size_t LongStringRoom = 255;
constexpr std::size_t NameRoom = 15;

// The ranges a loaded save must keep: what the tanks, the director and the settings can hold.
// Lives have no cap in play (a join gives 100, extra lives and power-ups add to them), so every
// count the 32-bit field holds that is not negative is one the game may have saved.
constexpr int ExtraLifeScoreCount = 20;
constexpr int MaxTankLife = 8;
constexpr int MaxPlayerLevel = 3;
constexpr int MaxTankMode = 4;
constexpr int MaxDifficultySetting = 4;
constexpr int MaxDifficultyLevel = 5;

// The value's native bytes are copied as they are, so the static check keeps the file
// little-endian: a build for a big-endian target stops here rather than writing swapped fields.
template <typename T, std::size_t N>
void put(std::array<std::uint8_t, N>& data, std::size_t offset, T value) {
    static_assert(std::endian::native == std::endian::little);
    std::memcpy(data.data() + offset, &value, sizeof value);
}

// memcpy reads a field at any offset, aligned or not. The caller picks the type whose size the
// layout gives the field.
template <typename T, std::size_t N>
T get(const std::array<std::uint8_t, N>& data, std::size_t offset) {
    T value;
    std::memcpy(&value, data.data() + offset, sizeof value);
    return value;
}

// Writes a length byte and then the text's bytes, cut to room bytes: a 20-byte name in a 15-byte
// room stores length 15 and its first 15 bytes. Bytes past the length keep what the array held,
// which is zero in a fresh array.
template <std::size_t N>
void putShortString(std::array<std::uint8_t, N>& data, std::size_t offset, std::size_t room,
                    const std::string& text) {
    const std::uint8_t length = std::uint8_t(std::min(text.size(), room));
    std::memcpy(data.data() + offset, &length, 1);
    std::memcpy(data.data() + offset + 1, text.data(), length);
}

// The length byte is trusted only up to room, so a damaged length of 200 in a 15-byte field yields
// 15 bytes and never reads into the next field.
template <std::size_t N>
std::string getShortString(const std::array<std::uint8_t, N>& data, std::size_t offset,
                           std::size_t room) {
    const std::size_t length = std::min<std::size_t>(data[offset], room);
    return std::string(reinterpret_cast<const char*>(data.data() + offset + 1), length);
}

const QString General = QStringLiteral("General");
const QString Performance = QStringLiteral("Performance");
constexpr int NameLength = 15;
constexpr int MaxKeyCode = 233;

// The keys of a control section, in the order of the input states.
const std::array<QString, 6> ControlKeys{QStringLiteral("KB_UP"),    QStringLiteral("KB_DOWN"),
                                         QStringLiteral("KB_LEFT"),  QStringLiteral("KB_RIGHT"),
                                         QStringLiteral("KB_FIRE1"), QStringLiteral("KB_FIRE2")};

// The value when the key is there and within [low, high].
std::optional<std::int32_t> readRanged(const platform::ini::IniFile& ini, const QString& section,
                                       const QString& key, std::int32_t low, std::int32_t high) {
    // Each of these gives no value: a missing key, text that does not parse as an integer after
    // trimming, or a number outside the bounds. Callers take that as "keep the current setting".
    if (!ini.valueExists(section, key)) return std::nullopt;
    const auto value = platform::text::parseInt(ini.readString(section, key, QString()).trimmed());
    if (!value || *value < low || *value > high) return std::nullopt;
    return value;
}

void readFlag(const platform::ini::IniFile& ini, const QString& section, const QString& key,
              bool& flag) {
    // Any integer is accepted; zero means false and every other value means true.
    if (const auto value = readRanged(ini, section, key, INT32_MIN, INT32_MAX)) flag = *value != 0;
}

void readRangedInto(const platform::ini::IniFile& ini, const QString& section, const QString& key,
                    std::int32_t low, std::int32_t high, std::int32_t& target) {
    if (const auto value = readRanged(ini, section, key, low, high)) target = *value;
}

void ReadPlayerSettings(const platform::ini::IniFile& ini, platform::dx::TDXInput& input,
                        const QString& section) {
    readFlag(ini, section, QStringLiteral("UseDirectInput"), input.UseDirectInput);
    // Only slot 0 of each state's binding comes from the file. A key code below 0 or above
    // MaxKeyCode leaves that binding as it was.
    for (std::size_t state = 0; state < ControlKeys.size(); ++state) {
        if (const auto key = readRanged(ini, section, ControlKeys[state], 0, MaxKeyCode))
            input.KeyAssigns[state][0] = std::uint8_t(*key);
    }
    readFlag(ini, section, QStringLiteral("JoystickEnabled"), input.Joystick.Enabled);
    readRangedInto(ini, section, QStringLiteral("JoystickID"), INT32_MIN, INT32_MAX,
                   input.Joystick.ID);
}

void WritePlayerSettings(platform::ini::IniFile& ini, const platform::dx::TDXInput& input,
                         const QString& section) {
    // Writes every key that ReadPlayerSettings looks for, with slot 0 of each binding only, so a
    // section written here reads back whole.
    ini.writeInteger(section, QStringLiteral("UseDirectInput"), input.UseDirectInput ? 1 : 0);
    for (std::size_t state = 0; state < ControlKeys.size(); ++state)
        ini.writeInteger(section, ControlKeys[state], input.KeyAssigns[state][0]);
    ini.writeInteger(section, QStringLiteral("JoystickEnabled"), input.Joystick.Enabled ? 1 : 0);
    ini.writeInteger(section, QStringLiteral("JoystickID"), input.Joystick.ID);
}

}  // namespace

// Counts characters, not UTF-16 units, so a surrogate pair is cut whole. For "a😀b" (four units)
// and maxChars 2, end goes 1, then 3, and the result is "a😀".
QString CutByCharacter(const QString& text, int maxChars) {
    qsizetype end = 0;
    for (int n = 0; n < maxChars && end < text.size(); ++n)
        end += text[end].isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
    return text.left(end);
}

void SetDefaultInput(platform::dx::TDXInput& input, int player) {
    constexpr std::array<std::array<std::uint8_t, 6>, 2> keys{
        {{87, 83, 65, 68, 85, 73}, {38, 40, 37, 39, 100, 101}}};
    // Player 2 takes the second row and joystick 2; any other number, 0 or 3 included, gets player
    // 1's row and joystick 1.
    const std::size_t p = player == 2 ? 1 : 0;
    for (std::size_t state = 0; state < keys[p].size(); ++state)
        input.KeyAssigns[state] = {keys[p][state], 0, 0};
    input.Joystick.ID = int(p) + 1;
    input.Joystick.Enabled = false;
}

QString SettingsFileName() {
    const QFileInfo program(QCoreApplication::applicationFilePath());
    // For a program at /games/tank.exe this gives /games/tank.ini; completeBaseName drops only the
    // last suffix.
    return program.dir().filePath(program.completeBaseName() + QStringLiteral(".ini"));
}

void DefaultSettings(platform::dx::TDXInput* input1, platform::dx::TDXInput* input2,
                     TGameSettings& s) {
    // Resetting the whole struct also nulls the input pointers, so they are put back after it.
    s = TGameSettings{};
    s.P1Input = input1;
    s.P2Input = input2;
}

namespace {

// A pipe or device named like the settings file, a file larger than any real one or one that is
// there but cannot be read, is not read (the defaults hold) and never written over.
void logRefusal(const platform::ini::IniFile& ini) {
    if (ini.refusal() == platform::ini::IniFile::Refusal::NotRefused) return;
    qWarning("tank: cannot read %s: %s; the defaults are used",
             qUtf8Printable(QDir::toNativeSeparators(ini.fileName())),
             qUtf8Printable(ini.refusalReason()));
}

}  // namespace

void ReadSettings(TGameSettings& s, const QString& fileName) {
    const platform::ini::IniFile ini(fileName);
    logRefusal(ini);
    // Only Difficulty 0..4 and Credit 5..30 are taken from the file; a value outside these keeps
    // the field as it was.
    readRangedInto(ini, General, QStringLiteral("Difficulty"), 0, 4, s.Difficulty);
    readRangedInto(ini, General, QStringLiteral("Credit"), 5, 30, s.Credit);
    // Trimmed again after the cut, as the file trims values: the name reads back as written.
    const auto readName = [&](const QString& key, QString& name) {
        if (ini.valueExists(General, key))
            name = CutByCharacter(ini.readString(General, key, {}), NameLength).trimmed();
    };
    readName(QStringLiteral("P1Name"), s.P1Name);
    readName(QStringLiteral("P2Name"), s.P2Name);
    // A null input pointer skips its whole control section.
    if (s.P1Input) ReadPlayerSettings(ini, *s.P1Input, QStringLiteral("P1Control"));
    if (s.P2Input) ReadPlayerSettings(ini, *s.P2Input, QStringLiteral("P2Control"));
    readFlag(ini, Performance, QStringLiteral("ShowFPS"), s.ShowFPS);
    readFlag(ini, Performance, QStringLiteral("MoveMode"), s.MoveMode);
    readFlag(ini, Performance, QStringLiteral("AutoPause"), s.AutoPause);
    readFlag(ini, Performance, QStringLiteral("ShowMsg"), s.ShowMsg);
    readRangedInto(ini, Performance, QStringLiteral("GameSpeed"), -1, 3, s.GameSpeed);
    readFlag(ini, Performance, QStringLiteral("DoDrawEx"), s.DoDrawEx);
    // The file stores shadow alpha in 32nds: a stored 5 becomes 160, and 8 becomes the maximum of
    // 256.
    if (const auto alpha = readRanged(ini, Performance, QStringLiteral("ShadowAlpha"), 0, 8))
        s.ShadowAlpha = *alpha * 32;
    readRangedInto(ini, Performance, QStringLiteral("NetworkSpeed"), 0, 8, s.NetworkSpeed);
}

bool WriteSettings(const TGameSettings& s, const QString& fileName, QString* error) {
    platform::ini::IniFile ini(fileName);
    ini.writeInteger(General, QStringLiteral("Difficulty"), s.Difficulty);
    ini.writeInteger(General, QStringLiteral("Credit"), s.Credit);
    ini.writeString(General, QStringLiteral("P1Name"), s.P1Name);
    ini.writeString(General, QStringLiteral("P2Name"), s.P2Name);
    if (s.P1Input) WritePlayerSettings(ini, *s.P1Input, QStringLiteral("P1Control"));
    if (s.P2Input) WritePlayerSettings(ini, *s.P2Input, QStringLiteral("P2Control"));
    const auto flag = [&](const char* key, bool value) {
        ini.writeInteger(Performance, QLatin1String(key), value ? 1 : 0);
    };
    flag("ShowFPS", s.ShowFPS);
    flag("MoveMode", s.MoveMode);
    flag("AutoPause", s.AutoPause);
    flag("ShowMsg", s.ShowMsg);
    ini.writeInteger(Performance, QStringLiteral("GameSpeed"), s.GameSpeed);
    flag("DoDrawEx", s.DoDrawEx);
    // Divides by 32 and rounds, the reverse of ReadSettings: 160 writes 5, and 170 (5.3125) also
    // writes 5, so a value off the 32 grid comes back as its nearest multiple.
    ini.writeInteger(Performance, QStringLiteral("ShadowAlpha"),
                     std::int32_t(platform::text::delphiRound(s.ShadowAlpha / 32.0)));
    ini.writeInteger(Performance, QStringLiteral("NetworkSpeed"), s.NetworkSpeed);
    return ini.updateFile(error);
}

// Starts from a zeroed array, so the 64 bytes between StageNumber and the players, and each
// string's unused room, are zero. Checksum is copied as held, and WriteSaveFile overwrites it.
TSaveRecord::Bytes TSaveRecord::ToBytes() const {
    Bytes data{};
    put(data, OffChecksum, Checksum);
    put(data, OffGameType, GameType);
    putShortString(data, OffProvider, LongStringRoom, ProviderName);
    putShortString(data, OffSession, LongStringRoom, SessionName);
    putShortString(data, OffPlayer, NameRoom, PlayerName);
    put(data, OffStartTime, GameStartTime);
    put(data, OffSaveTime, SaveTime);
    put(data, OffStartDifficulty, StartDifficulty);
    put(data, OffDifficulty, Difficulty);
    put(data, OffStartCredits, StartCredits);
    put(data, OffCredits, Credits);
    put(data, OffStageIndex, StageIndex);
    put(data, OffStageNumber, StageNumber);
    for (std::size_t i = 0; i < Players.size(); ++i)
        std::memcpy(data.data() + OffPlayers + i * SavedPlayerSize, Players[i].data(),
                    SavedPlayerSize);
    return data;
}

// Each field is read at the offset and width ToBytes writes it, so FromBytes(ToBytes()) returns
// the record unchanged, apart from strings longer than their room.
TSaveRecord TSaveRecord::FromBytes(const Bytes& data) {
    TSaveRecord rec;
    rec.Checksum = get<std::uint32_t>(data, OffChecksum);
    rec.GameType = get<std::int32_t>(data, OffGameType);
    rec.ProviderName = getShortString(data, OffProvider, LongStringRoom);
    rec.SessionName = getShortString(data, OffSession, LongStringRoom);
    rec.PlayerName = getShortString(data, OffPlayer, NameRoom);
    rec.GameStartTime = get<double>(data, OffStartTime);
    rec.SaveTime = get<double>(data, OffSaveTime);
    rec.StartDifficulty = get<std::uint16_t>(data, OffStartDifficulty);
    rec.Difficulty = get<std::uint16_t>(data, OffDifficulty);
    rec.StartCredits = get<std::uint16_t>(data, OffStartCredits);
    rec.Credits = get<std::uint16_t>(data, OffCredits);
    rec.StageIndex = get<std::uint16_t>(data, OffStageIndex);
    rec.StageNumber = get<std::uint16_t>(data, OffStageNumber);
    for (std::size_t i = 0; i < rec.Players.size(); ++i)
        std::memcpy(rec.Players[i].data(), data.data() + OffPlayers + i * SavedPlayerSize,
                    SavedPlayerSize);
    return rec;
}

// The player block: score, lives, name, two 16-bit booleans, the next extra life, then after
// 64 zero bytes the kept loadout (life, speed, fire level, ammunition, weapon, mode, carried).
TSavedPlayer DecodeSavedPlayer(const std::array<std::uint8_t, SavedPlayerSize>& block) {
    TSavedPlayer player;
    player.Score = get<std::int32_t>(block, 0);
    player.Lives = get<std::int32_t>(block, 4);
    player.Name = getShortString(block, 8, NameRoom);
    // Any nonzero 16-bit value reads as true, while EncodeSavedPlayer writes -1 for true, so a
    // re-encoded block can differ from the one read.
    player.HiscorePending = get<std::int16_t>(block, 24) != 0;
    player.InStage = get<std::int16_t>(block, 26) != 0;
    player.NextExtraLife = get<std::int32_t>(block, 28);
    player.Loadout.Life = get<std::int32_t>(block, 96);
    player.Loadout.SpeedLevel = get<std::int32_t>(block, 100);
    player.Loadout.FireLevel = get<std::int32_t>(block, 104);
    player.Loadout.Ammo = get<std::int32_t>(block, 108);
    // Weapon and Mode are single bytes, so they stay within 0..255 until SaveRecordProblem narrows
    // them further.
    player.Loadout.Weapon = block[112];
    player.Loadout.Mode = block[113];
    player.Loadout.Carried = get<std::int16_t>(block, 114) != 0;
    return player;
}

std::array<std::uint8_t, SavedPlayerSize> EncodeSavedPlayer(const TSavedPlayer& player) {
    // Zero-filled, so bytes 32..95 and anything not set below stay zero.
    std::array<std::uint8_t, SavedPlayerSize> block{};
    put(block, 0, player.Score);
    put(block, 4, player.Lives);
    putShortString(block, 8, NameRoom, player.Name);
    put(block, 24, std::int16_t(player.HiscorePending ? -1 : 0));
    put(block, 26, std::int16_t(player.InStage ? -1 : 0));
    put(block, 28, player.NextExtraLife);
    put(block, 96, player.Loadout.Life);
    put(block, 100, player.Loadout.SpeedLevel);
    put(block, 104, player.Loadout.FireLevel);
    put(block, 108, player.Loadout.Ammo);
    block[112] = player.Loadout.Weapon;
    block[113] = player.Loadout.Mode;
    put(block, 114, std::int16_t(player.Loadout.Carried ? -1 : 0));
    return block;
}

// Builds two 16-bit sums that wrap. lo weights each byte by its position mod 256, and hi weights
// it by its distance from the end mod 256. For {1, 2, 3}, lo = 0 + 2 + 6 = 8 and hi = 2 + 2 + 0 =
// 4, giving 0x00040008. An empty span gives 0.
std::uint32_t SaveChecksum(std::span<const std::uint8_t> data) {
    const std::size_t length = data.size();
    std::uint16_t lo = 0;
    std::uint16_t hi = 0;
    for (std::size_t k = 0; k < length; ++k) {
        lo = std::uint16_t(lo + data[k] * (k % 256));
        hi = std::uint16_t(hi + data[k] * ((length - 1 - k) % 256));
    }
    return std::uint32_t(hi) << 16 | lo;
}

void ScrambleSave(std::span<std::uint8_t> data) {
    for (std::size_t k = 0; k < data.size(); ++k) {
        // The mask depends only on the position and the key byte, never on the data, so XOR with
        // it twice gives the data back. Past 22 bytes the key byte repeats, but the k term still
        // differs.
        const auto mask = std::uint8_t(~std::uint8_t(k + ScrambleKey[k % ScrambleKey.size()]));
        data[k] ^= mask;
    }
}

bool ReadSaveFile(const QString& fileName, TSaveRecord& rec) {
    QFile file;
    // A name that is missing or does not open as a regular file fails before anything is read.
    if (!platform::files::openRegularFile(file, ResolveGameFile(fileName))) return false;
    TSaveRecord::Bytes data{};
    // A file shorter than 860 bytes fails with rec untouched; bytes past 860 are never read.
    if (file.read(reinterpret_cast<char*>(data.data()), SaveRecordSize) != SaveRecordSize)
        return false;
    ScrambleSave(data);
    // The stored sum was computed with its own field at zero, so that field is zeroed here before
    // summing.
    const std::uint32_t stored = get<std::uint32_t>(data, OffChecksum);
    put<std::uint32_t>(data, OffChecksum, 0);
    const std::uint32_t computed = SaveChecksum(data);
    put(data, OffChecksum, computed);
    // rec is filled even when the sums differ, and its Checksum holds the computed value, not the
    // stored one; only the return value tells a bad file apart.
    rec = TSaveRecord::FromBytes(data);
    return stored == computed;
}

bool WriteSaveFile(const QString& fileName, const TSaveRecord& rec, QString* error) {
    TSaveRecord::Bytes data = rec.ToBytes();
    // ToBytes copied rec.Checksum into this field, and zeroing it first makes the sum match the
    // one ReadSaveFile computes.
    put<std::uint32_t>(data, OffChecksum, 0);
    put(data, OffChecksum, SaveChecksum(data));
    // Scrambling comes after the checksum, the reverse of ReadSaveFile's order.
    ScrambleSave(data);
    // The stage before stays saved when this write fails half way.
    return platform::files::writeAtomically(
        ResolveGameFile(fileName),
        QByteArray(reinterpret_cast<const char*>(data.data()), SaveRecordSize), error);
}

namespace {

bool inRange(std::int64_t value, std::int64_t low, std::int64_t high) {
    return value >= low && value <= high;
}

// A stored name the game can show: no control bytes, every double-byte GBK character whole.
bool soundName(const std::string& name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        // Bytes below 32 and 0xFF are rejected. Bytes up to 0x80 stand alone, and 0x81..0xFE start
        // a two-byte character whose trail byte must be 0x40..0xFE but not 0x7F.
        if (byte < 32 || byte == 0xFF) return false;
        if (byte < 0x81) continue;
        // A lead byte with nothing after it, as at the end of "A\x81", fails the name.
        if (++i == name.size()) return false;
        const auto trail = static_cast<unsigned char>(name[i]);
        if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
    }
    return true;
}

// Returns the first failing check as a message naming player p, or an empty string when all pass.
QString playerProblem(int p, const TSavedPlayer& player) {
    const TKeptLoadout& kit = player.Loadout;
    const auto bad = [p](const char* what) {
        return QStringLiteral("玩家 %1 的%2超出范围").arg(p).arg(QString::fromUtf8(what));
    };
    if (player.Score < 0) return bad("分数");
    if (player.Lives < 0) return bad("生命数");
    if (!soundName(player.Name)) return QStringLiteral("玩家 %1 的名字无效").arg(p);
    if (!inRange(player.NextExtraLife, 0, ExtraLifeScoreCount)) return bad("奖命序号");
    if (!inRange(kit.Life, 0, MaxTankLife)) return bad("装甲");
    if (!inRange(kit.SpeedLevel, 0, MaxPlayerLevel)) return bad("速度等级");
    if (!inRange(kit.FireLevel, 0, MaxPlayerLevel)) return bad("火力等级");
    // Weapon is checked before ammunition because the ammunition limit is looked up in AmmoCap by
    // weapon index. Ammo may reach five times that cap.
    if (!inRange(kit.Weapon, 0, WeaponCount - 1)) return bad("武器");
    if (!inRange(kit.Ammo, 0, 5 * AmmoCap[kit.Weapon])) return bad("弹药");
    if (!inRange(kit.Mode, 0, MaxTankMode)) return bad("坦克模式");
    return {};
}

}  // namespace

QString SaveRecordProblem(const TSaveRecord& rec) {
    // Checks run in order, and the first failure's message is returned; the player blocks come
    // last.
    if (!inRange(rec.GameType, gmSingle, gmHost)) return QStringLiteral("游戏类型无效");
    if (!std::isfinite(rec.GameStartTime) || !std::isfinite(rec.SaveTime))
        return QStringLiteral("存档时间无效");
    if (rec.StartDifficulty > MaxDifficultySetting || rec.Difficulty > MaxDifficultyLevel)
        return QStringLiteral("难度超出范围");
    if (rec.StageNumber < 1) return QStringLiteral("关卡编号无效");
    if (!soundName(rec.PlayerName)) return QStringLiteral("联网玩家的名字无效");
    for (int p = 1; p <= SavedPlayerCount; ++p) {
        // Both blocks are checked whatever the number of players in the saved game.
        const QString problem =
            playerProblem(p, DecodeSavedPlayer(rec.Players[std::size_t(p - 1)]));
        if (!problem.isEmpty()) return problem;
    }
    return {};
}

// GameGeneral must exist. The globals are set first, then the director's difficulty and credits,
// then players 1 to min(PlayerCount, 2). SaveTime and the three names are not used here.
void ApplySaveRecord(const TSaveRecord& rec) {
    GameStartTime = rec.GameStartTime;
    StartDifficulty = rec.StartDifficulty;
    StartCredits = rec.StartCredits;
    StageIndex = rec.StageIndex;
    StageNumber = rec.StageNumber;
    GameGeneral->SetDifficulty(rec.Difficulty);
    GameGeneral->SetCredit(rec.Credits);
    for (int p = 1; p <= std::min(GameGeneral->PlayerCount(), SavedPlayerCount); ++p)
        GameGeneral->LoadPlayerState(p, DecodeSavedPlayer(rec.Players[std::size_t(p - 1)]));
}

// The globals are narrowed to 16 bits, so a value above 65535 wraps. Blocks for players beyond the
// director's count stay zero, and Checksum stays 0 for WriteSaveFile to fill.
TSaveRecord RunningSaveRecord(std::int32_t gameType, double saveTime) {
    TSaveRecord rec;
    rec.GameType = gameType;
    rec.GameStartTime = GameStartTime;
    rec.SaveTime = saveTime;
    rec.StartDifficulty = std::uint16_t(StartDifficulty);
    rec.Difficulty = GameGeneral->Difficulty;
    rec.StartCredits = std::uint16_t(StartCredits);
    rec.Credits = GameGeneral->Credits;
    rec.StageIndex = std::uint16_t(StageIndex);
    rec.StageNumber = std::uint16_t(StageNumber);
    for (int p = 1; p <= std::min(GameGeneral->PlayerCount(), SavedPlayerCount); ++p)
        rec.Players[std::size_t(p - 1)] = EncodeSavedPlayer(GameGeneral->SavePlayerState(p));
    return rec;
}

QString ResolveGameFile(const QString& name) {
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An empty name, or one that exists as written, skips the walk through the folders.
    if (path.isEmpty() || QFileInfo::exists(path)) return path;
    const bool absolute = path.startsWith(QLatin1Char('/'));
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Relative names are walked from the working directory.
    QDir dir(absolute ? QStringLiteral("/") : QStringLiteral("."));
    QStringList resolved;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString part = parts[i];
        if (!dir.exists(part)) {
            // Hidden and system entries are listed too, so they can match. When several entries
            // differ only by case, the first in the listing wins.
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden |
                                                      QDir::System | QDir::NoDotAndDotDot);
            const auto match = std::find_if(entries.begin(), entries.end(), [&](const QString& e) {
                return e.compare(part, Qt::CaseInsensitive) == 0;
            });
            // What does not exist keeps the spelling asked for.
            if (match == entries.end()) {
                resolved += parts.mid(i);
                break;
            }
            part = *match;
        }
        resolved += part;
        // Descends only while parts remain. If the matched entry cannot be entered, such as a file
        // in mid-path, the rest is kept as given.
        if (i + 1 < parts.size() && !dir.cd(part)) {
            resolved += parts.mid(i + 1);
            break;
        }
    }
    // "Save\Tank0001.sav" with only a folder "save" holding "tank0001.SAV" resolves to
    // "save/tank0001.SAV".
    return (absolute ? QStringLiteral("/") : QString()) + resolved.join(QLatin1Char('/'));
}

QImage LoadPicture(const QString& fileName) {
    QFile file;
    if (!platform::files::openRegularFile(file, ResolveGameFile(fileName))) return {};
    QImageReader reader(&file);
    // With no format given, QImageReader works the format out from the file itself; a failed
    // decode returns a null image.
    return reader.read();
}

}  // namespace tank
