#pragma once
// Stages: the records of "Stage.Dat" with their ground and wall layers, loading the next usable
// record into the two tile maps and the director (enemy numbers scaled to the difficulty), the
// random stage when the file cannot be used, the background and curtain pictures from "Map/",
// and the wall map's change handler that keeps the shadows right and uncovers hidden power-ups.

#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tank {

class TChipsSprite;

inline constexpr int StageRecordSize = 6000;
inline constexpr int StageColumns = 40;
inline constexpr int StageRows = 30;
// A short string's field holds a length byte and at most this many characters.
inline constexpr int StageTextLength = 63;

struct TStageRecord {
    std::string Name;  // GBK bytes
    std::string BackPicture;
    std::string CurtainPicture;
    std::uint32_t BackColor = 0;
    std::uint8_t FlagA = 0;
    std::uint8_t FlagB = 0;
    std::array<std::uint16_t, 24> EnemyCounts{};
    std::array<std::uint16_t, 8> ReservedCounts{};
    std::uint16_t MaxEnemies = 0;
    std::uint16_t SkipMask = 0;
    std::uint8_t HiddenBonuses = 0;
    // Column-major as in the file: cell (c, r) at 30 * (c - 1) + (r - 1).
    std::array<std::int16_t, StageColumns * StageRows> Ground{};
    std::array<std::int16_t, StageColumns * StageRows> Wall{};

    int GroundAt(int col, int row) const { return Ground[layerIndex(col, row)]; }
    int WallAt(int col, int row) const { return Wall[layerIndex(col, row)]; }
    static std::size_t layerIndex(int col, int row) {
        return std::size_t(StageRows * (col - 1) + (row - 1));
    }
};

// A length byte beyond its field is cut to the field; picture names that would leave the
// picture folder come back empty (no picture).
TStageRecord DecodeStageRecord(std::span<const std::uint8_t, StageRecordSize> data);
// Name as a file under "Map/": cut to 63 characters; empty when it is absolute or climbs out.
std::string StagePictureName(std::string_view name);
// Every byte from 128 up becomes 255: the bitmap fonts have no glyphs there.
std::string MaskHighChars(std::string text);
// v scaled by percent, the fraction rounded up with its own probability (one draw).
int ScaleCount(int v, int percent);

// Where a stage's pictures go: the window loads them into its back surface and picture item 24,
// a windowless game only notes the names. False when the file is missing or not a picture.
class TStagePictures {
public:
    virtual ~TStagePictures() = default;
    // A background that does not load leaves the ground without one, as ClearBackground does.
    virtual bool LoadBackground(const QString& path) = 0;
    // The ground shows its back colour: the stage names no picture of a type stages use.
    virtual void ClearBackground() {}
    virtual bool LoadCurtain(const QString& path) = 0;
    // A host tells its clients the stage's look (colour, flags, picture) and curtain.
    virtual void StageLookChanged() {}
    virtual void CurtainChanged() {}
};

// The stage part of the game window: which pictures are loaded, the stage flags, the hidden
// power-ups and the current stage name. Reads and fills GroundMap, WallMap and GameGeneral.
class TStage {
public:
    explicit TStage(TStagePictures* pictures, QString fileName = QStringLiteral("Stage.Dat"));

    QString BackName;
    QString CurtainName;
    bool BackLoaded = false;
    bool CurtainLoaded = false;
    std::array<std::int16_t, 2> StageFlags{};
    std::array<bool, 2> HiddenBonusArmed{};
    std::array<std::array<int, 2>, 2> HiddenBonusCell{};  // (col, row)
    std::string StageName;                                // glyph codes, as shown

    // The next usable record at StageIndex (wrapping raises the difficulty) into the maps and
    // the director; false when the file cannot be used or every record is skipped.
    bool LoadStage();
    // A stage drawn from the game's random generator into the cleared maps.
    void MakeRandomStage();
    void SetBackgroundPicture(const std::string& name);
    void SetCurtainPicture(const std::string& name);
    // Chooses the cells of the armed hidden power-ups among the stage's breakable walls.
    void PlaceHiddenBonuses();
    // The display was rebuilt: the pictures of the current names load again.
    void ReloadPictures();
    // The wall map's OnChange.
    void MapCellChanged(TChipsSprite* sender, int col, int row);

private:
    void disarmHiddenBonuses() { HiddenBonusArmed = {false, false}; }

    TStagePictures* pictures_;
    QString fileName_;
};

}  // namespace tank
