#pragma once
// Stages: loading the next usable record of "Stage.Dat" into the two tile maps and the director
// (enemy numbers scaled to the difficulty), the random stage when the file cannot be used, the
// background and curtain pictures from "Map/", and the wall map's change handler that keeps the
// shadows right and uncovers hidden power-ups.

#include "tank/game/files/StageRecord.h"
#include "tank/game/loop/GameEvents.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string>

namespace tank {

class TChipsSprite;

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
    // Told when the stage's look (colour, flags, background) or its curtain picture changes.
    TGameObservers Observers;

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
