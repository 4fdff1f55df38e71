/*
 * Loads a stage record from the stage file, or draws a random stage, into GroundMap and WallMap
 * with a border of chip 64, and sets the enemy reserve, lives and enemy limit on GameGeneral. Both
 * paths disarm the hidden power-ups first because SetChip runs the wall map's change handler,
 * MapCellChanged, which can reveal them. PlaceHiddenBonuses chooses cells for the power-ups a
 * stage arms. Picture names are decoded from code page 936 and loaded through the optional
 * TStagePictures, and each change is told to Observers. ReloadPictures forces a reload by clearing
 * the remembered names.
 */
#include "tank/game/loop/Stage.h"

#include "platform/files/RegularFile.h"
#include "tank/game/loop/CommonDM.h"
#include "tank/game/loop/GameState.h"
#include "tank/game/rules/DefineSpriteCookie.h"
#include "tank/game/rules/DefineSpriteGeneral.h"
#include "tank/game/rules/DefineSpriteTables.h"
#include "tank/game/rules/GbkText.h"
#include "tank/game/sprites/DefineSpriteMaps.h"
#include "tank/game/sprites/Random.h"
#include "tank/game/sprites/Rounding.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <vector>

namespace tank {

namespace {

constexpr int BorderChip = 64;

// Stage pictures are bitmaps or JPEG pictures; any other name loads nothing.
bool stagePictureType(const QString& name) {
    // section(-1) is the text after the last dot, or the whole name when there is no dot; the
    // contains check stops a dotless name such as "bmp" from passing.
    const QString ext = name.section(QLatin1Char('.'), -1).toUpper();
    return name.contains(QLatin1Char('.')) && (ext == u"BMP" || ext == u"JPG" || ext == u"JPEG");
}

}  // namespace

std::string MaskHighChars(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) >= 128) c = char(255);
    return text;
}

int ScaleCount(int v, int percent) {
    // The 0.0005 lifts a product that should be whole but lands just under it, and a fraction
    // below 0.001 then counts as none. Example: v 7 and percent 150 give x 10.5005, n 10 and f
    // 0.5005, and one more is added when Rand(1000) returns below 500.
    const double x = double(v) * percent / 100 + 0.0005;
    int n = Trunc(x);
    const double f = x - n;
    if (f >= 0.001) {
        const int r = Rand(1000);
        if (Trunc(f * 1000) > r) n += 1;
    }
    return n;
}

TStage::TStage(TStagePictures* pictures, QString fileName)
    : pictures_(pictures), fileName_(std::move(fileName)) {}

bool TStage::LoadStage() {
    QFile file;
    if (!platform::files::openRegularFile(file, ResolveGameFile(fileName_))) return false;
    // A trailing partial record is ignored, and a file with fewer than two whole records is not
    // used.
    const qint64 records = file.size() / StageRecordSize;
    if (records < 2) return false;

    std::vector<std::uint8_t> buffer(StageRecordSize);
    bool found = false;
    // This makes at most one pass over the records. Each record has a 16-bit skip mask at byte
    // 210, and a record whose bit for the current difficulty is set is passed over.
    for (qint64 tries = 0; tries < records && !found; ++tries) {
        // Running past the last record wraps to the first and raises the difficulty by one, up to
        // 5. For example, 10 records and StageIndex 10 go to record 0 with difficulty 2 becoming
        // 3, and the records after that are checked against the new bit.
        if (StageIndex >= records) {
            StageIndex = 0;
            GameGeneral->SetDifficulty(std::min(GameGeneral->Difficulty + 1, 5));
        }
        if (!file.seek(qint64(StageIndex) * StageRecordSize) ||
            file.read(reinterpret_cast<char*>(buffer.data()), StageRecordSize) != StageRecordSize)
            return false;
        const std::uint16_t skip = qFromLittleEndian<std::uint16_t>(buffer.data() + 210);
        if ((skip >> GameGeneral->Difficulty & 1) == 0)
            found = true;
        else
            StageIndex += 1;
    }
    file.close();
    if (!found) return false;
    const TStageRecord r = DecodeStageRecord(
        std::span<const std::uint8_t, StageRecordSize>(buffer.data(), buffer.size()));

    // The maps are filled through SetChip, which runs the wall map's change handler: the last
    // stage's hidden power-ups must not go off there.
    disarmHiddenBonuses();
    for (int row = 0; row < MapRows; ++row)
        for (int col = 0; col < MapCols; ++col) {
            // The outermost ring of cells is chip 64 in both maps, whatever the record holds.
            const bool border = col == 0 || col == MapCols - 1 || row == 0 || row == MapRows - 1;
            GroundMap->SetChip(col, row, border ? BorderChip : r.GroundAt(col, row));
            WallMap->SetChip(col, row, border ? BorderChip : r.WallAt(col, row));
        }
    GroundMap->SetBackColor(r.BackColor);
    SetBackgroundPicture(r.BackPicture);
    SetCurtainPicture(r.CurtainPicture);
    StageFlags = {std::int16_t(r.FlagA ? -1 : 0), std::int16_t(r.FlagB ? -1 : 0)};
    HiddenBonusArmed = {(r.HiddenBonuses & 1) != 0, (r.HiddenBonuses & 2) != 0};
    StageName = MaskHighChars(r.Name);

    auto& reserve = GameGeneral->GetEnemyReserve();
    int sum = 0;
    // The first 24 reserve entries are enemy counts: a count above 99 reads as none, and the
    // others are scaled by the difficulty's percentage and summed.
    for (int k = 0; k < 24; ++k) {
        const int count = r.EnemyCounts[std::size_t(k)] > 99 ? 0 : r.EnemyCounts[std::size_t(k)];
        const int scaled = ScaleCount(count, DifficultyValues.EnemyCountPercent);
        reserve[std::size_t(k)] = std::uint16_t(scaled);
        sum += scaled;
    }
    // Entries from 24 on are copied as stored, without scaling.
    std::copy(r.ReservedCounts.begin(), r.ReservedCounts.end(), reserve.begin() + 24);
    // The director's lives are set to the total of the scaled enemy counts.
    GameGeneral->SetLives(0, sum);
    GameGeneral->SetMaxEnemies(ScaleCount(r.MaxEnemies, DifficultyValues.MaxEnemiesPercent));
    return true;
}

void TStage::MakeRandomStage() {
    // The wall writes below run MapCellChanged, so the power-ups are disarmed here as in
    // LoadStage.
    disarmHiddenBonuses();
    const int s = StageNumber;
    // Ground blocks of 2 by 2 go on odd cells. The range given to Rand, 9 - s % 7, runs from 9
    // down to 3 with the stage number, for example 6 for stage 3.
    for (int row = 1; row <= StageRows; row += 2)
        for (int col = 1; col <= StageColumns; col += 2)
            if (Rand(9 - s % 7) == 0) FillChipBlock(*GroundMap, col, row, 2, 2, Rand(8));
    for (int row = 0; row < MapRows; ++row)
        for (int col = 0; col < MapCols; ++col) {
            if (col == 0 || col == MapCols - 1 || row == 0 || row == MapRows - 1) {
                WallMap->SetChip(col, row, BorderChip);
                GroundMap->SetChip(col, row, BorderChip);
            } else if (GroundMap->GetChip(col, row) < 4) {
                if (Rand(s % 5 + 2) == 0)
                    WallMap->SetChip(col, row, Rand(36) + 24);
                else if (Rand(18 - (3 * s) % 12) == 0)
                    FillChipBlock(*WallMap, col, row, 2, 2, Rand(8) + 8);
                else if (Rand(30) == 0)
                    WallMap->SetChip(col, row, Rand(4) + 60);
            }
        }
    // This 4 by 3 block covers columns 19 to 22 and rows 28 to 30, which lie inside the area
    // PlaceHiddenBonuses keeps free.
    FillChipBlock(*WallMap, 19, 28, 4, 3, Rand(4) + 24);
    GroundMap->SetBackColor(0x102028);
    SetBackgroundPicture({});
    SetCurtainPicture({});
    StageFlags = {-1, -1};
    HiddenBonusArmed = {true, true};
    // The enemy limit grows with the stage: stage 9 allows 11.
    GameGeneral->SetMaxEnemies(s / 3 + 8);
    auto& reserve = GameGeneral->GetEnemyReserve();
    int sum = 0;
    for (int k = 0; k < 24; ++k) {
        // Each of the 24 counts is drawn from a range that widens by one every five stages.
        const int n = Rand(s / 5 + 2);
        reserve[std::size_t(k)] = std::uint16_t(n > 99 ? 0 : n);
        sum += reserve[std::size_t(k)];
    }
    GameGeneral->SetLives(0, sum);
    StageName = "Random Stage";
}

void TStage::SetBackgroundPicture(const std::string& name) {
    const QString wanted = DecodeGbk(StagePictureName(name));
    // An unchanged name returns before loading or telling observers; ReloadPictures clears the
    // names to get past this.
    if (wanted == BackName) return;
    BackName = wanted;
    BackLoaded = false;
    // Without pictures_, only the name is kept, BackLoaded stays false, and observers are still
    // told.
    if (pictures_) {
        if (stagePictureType(wanted))
            BackLoaded =
                pictures_->LoadBackground(ResolveGameFile(QStringLiteral("Map/") + wanted));
        else
            pictures_->ClearBackground();
    }
    Observers.Tell(&TGameEvents::StageLookChanged);
}

void TStage::SetCurtainPicture(const std::string& name) {
    const QString wanted = DecodeGbk(StagePictureName(name));
    if (wanted == CurtainName) return;
    CurtainName = wanted;
    // LoadCurtain is called only for a name of a picture type and only when pictures_ is set;
    // otherwise CurtainLoaded is false.
    CurtainLoaded = stagePictureType(wanted) && pictures_ &&
                    pictures_->LoadCurtain(ResolveGameFile(QStringLiteral("Map/") + wanted));
    Observers.Tell(&TGameEvents::CurtainChanged);
}

void TStage::ReloadPictures() {
    // The names are encoded back to bytes first because the setters decode their argument and
    // compare it with the stored name, which is cleared next.
    const std::string back = EncodeGbk(BackName), curtain = EncodeGbk(CurtainName);
    BackName.clear();
    CurtainName.clear();
    BackLoaded = CurtainLoaded = false;
    SetBackgroundPicture(back);
    SetCurtainPicture(curtain);
}

void TStage::PlaceHiddenBonuses() {
    for (std::size_t i = 0; i < HiddenBonusArmed.size(); ++i) {
        if (!HiddenBonusArmed[i]) continue;
        bool placed = false;
        // Each power-up gets up to 12000 random cells, and one that finds no cell is disarmed. A
        // cell qualifies when its wall chip is from 24 to 59, it lies outside columns 18 to 23 and
        // rows 27 to 30, and the second power-up does not take the first one's cell.
        for (int tries = 0; tries < 12000 && !placed; ++tries) {
            const int col = Rand(38) + 2, row = Rand(28) + 2;
            const bool taken = i == 1 && HiddenBonusArmed[0] && HiddenBonusCell[0][0] == col &&
                               HiddenBonusCell[0][1] == row;
            const int chip = WallMap->GetChip(col, row);
            const bool nearBase = col >= 18 && col <= 23 && row >= 27 && row <= 30;
            if (taken || chip < 24 || chip > 59 || nearBase) continue;
            HiddenBonusCell[i] = {col, row};
            placed = true;
        }
        HiddenBonusArmed[i] = placed;
    }
}

void TStage::MapCellChanged(TChipsSprite* sender, int col, int row) {
    // Only changes on the wall map's first layer that fall inside the playing field count.
    if (sender->Layer != 0 || col < 1 || col > StageColumns || row < 1 || row > StageRows) return;
    // Ground layer 1 is recomputed with ShadowChipAt for the cell and for those to its right,
    // below and below-right. Layer 0 is selected again afterwards so that later SetChip calls go
    // to the first layer.
    if (GroundMap && GroundMap->LayerCount > 1) {
        GroundMap->SetLayer(1);
        for (const auto& [dc, dr] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
            GroundMap->PutChip(col + dc, row + dr, ShadowChipAt(*sender, col + dc, row + dr));
        GroundMap->SetLayer(0);
    }
    // An armed power-up is uncovered when the wall chip at its cell drops below 24. It is disarmed
    // before the reveal, so a later change to the same cell does not reveal it again.
    for (std::size_t i = 0; i < HiddenBonusArmed.size(); ++i) {
        if (!HiddenBonusArmed[i] || sender->GetChip(col, row) >= 24 ||
            HiddenBonusCell[i] != std::array{col, row})
            continue;
        HiddenBonusArmed[i] = false;
        if (sender->Parent) RevealHiddenCookie(sender->Parent, HiddenCookieKinds[i], col, row);
    }
}

}  // namespace tank
