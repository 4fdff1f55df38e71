#include "RulesWorld.h"

#include "tank/game/DefineSpriteEnemy.h"
#include "tank/game/DefineSpriteMaps.h"
#include "tank/game/DefineSpriteText.h"

#include <QImage>

namespace tank::testing {

int TRecordingSounds::Count(int index) const {
    int n = 0;
    for (const TPlayed& p : Played) n += p.index == index ? 1 : 0;
    return n;
}

namespace {

struct TPictureLayout {
    const char* name;
    int width, height, columns, rows;
};

// Names, pattern sizes and counts of the game's picture list.
constexpr TPictureLayout Layout[] = {
    {"B_Normal", 16, 16, 4, 2}, {"B_Repid", 16, 16, 4, 2},    {"B_Fire", 16, 16, 4, 2},
    {"B_Armor", 16, 16, 4, 2},  {"B_Explose", 16, 16, 4, 2},  {"B_Mine", 16, 16, 4, 5},
    {"_B_16", 16, 16, 8, 1},    {"_B_32A", 32, 32, 8, 1},     {"_B_32B", 32, 32, 8, 1},
    {"_B_48", 48, 48, 8, 1},    {"_B_Explose", 16, 16, 9, 8}, {"_B_Fire", 16, 16, 8, 3},
    {"Tank Out", 32, 32, 8, 1}, {"Tank_L", 32, 32, 16, 1},    {"Tank_M", 32, 32, 8, 1},
    {"Tank_T", 48, 48, 8, 3},   {"Tank", 32, 32, 28, 8},      {"Flag", 32, 32, 8, 3},
    {"Back", 16, 16, 68, 1},    {"Shadow", 16, 16, 192, 1},   {"Cookie", 32, 32, 25, 1},
    {"Text", 12, 24, 16, 16},   {"Text2", 8, 16, 16, 16},     {"Text3", 18, 36, 16, 16},
};

// A small generator of its own so the stage does not depend on the game's draws.
struct TStageRandom {
    std::uint32_t seed;
    int Next(int range) {
        seed = seed * 1103515245u + 12345u;
        return int((std::uint64_t(seed >> 8) * std::uint32_t(range)) >> 24);
    }
};

}  // namespace

TRulesWorld::TRulesWorld(std::uint32_t seed) {
    for (const TPictureLayout& l : Layout) {
        QImage image(l.width * l.columns, l.height * l.rows, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        Images.Add(QString::fromLatin1(l.name), l.width, l.height).SetPicture(image);
    }
    GameImageList = &Images;
    GameRandom().SetSeed(seed);
    SetGameWindowHooks(&Sounds);
    SetFieldItems(nullptr);
    Engine.X = -16;
    Engine.Y = -16;
    for (TChipsSprite** map : {&Ground, &Walls}) {
        *map = new TChipsSprite(&Engine);
        (*map)->ChipWidth = (*map)->ChipHeight = 16;
        (*map)->SetMapSize(MapCols, MapRows, 1);
        (*map)->FillChips(-1);
    }
    GroundMap = Ground;
    WallMap = Walls;
    EnemyFreezeTime = PlayerFreezeTime = 0;
    NormalCostMap = HoverCostMap = AntiSkidCostMap = TCostMap{};
    GameGeneral = std::make_unique<TGeneral>(&Engine, Folder.filePath("Hiscore.Dat").toStdString());
    GameGeneral->SetPlayerCount(2);
    GameGeneral->SetPlayerInput(1, &Input1);
    GameGeneral->SetPlayerInput(2, &Input2);
}

TRulesWorld::~TRulesWorld() {
    Engine.Clear();
    GameGeneral.reset();
    GroundMap = WallMap = nullptr;
    SetGameWindowHooks(nullptr);
    GameImageList = nullptr;
}

void TRulesWorld::Tick() {
    TickCount += 1;
    if (TickCount % 2 == 0) {
        for (int i = 0; i < GameGeneral->TankCount(); ++i) GameGeneral->Tanks(i)->Think();
    }
    GameGeneral->Tick();
    Engine.Move(20);
    Engine.FreeDead();
    if (EnemyFreezeTime > 0) EnemyFreezeTime -= 20;
    if (PlayerFreezeTime > 0) PlayerFreezeTime -= 20;
}

void TRulesWorld::OpenField() {
    for (int c = 0; c < MapCols; ++c) {
        for (int r = 0; r < MapRows; ++r) {
            const bool border = c == 0 || r == 0 || c == MapCols - 1 || r == MapRows - 1;
            Ground->SetChip(c, r, border ? 64 : -1);
            Walls->SetChip(c, r, border ? 64 : -1);
        }
    }
}

void TRulesWorld::GenerateStage(std::uint32_t seed) {
    OpenField();
    TStageRandom rnd{seed};
    for (int r = 1; r <= 29; r += 2)
        for (int c = 1; c <= 39; c += 2)
            if (rnd.Next(7) == 0) FillChipBlock(*Ground, c, r, 2, 2, rnd.Next(8));
    for (int r = 1; r <= 30; ++r) {
        for (int c = 1; c <= 40; ++c) {
            if (Ground->GetChip(c, r) >= 4) continue;
            if (rnd.Next(5) == 0)
                Walls->SetChip(c, r, rnd.Next(36) + 24);
            else if (rnd.Next(15) == 0)
                Walls->SetChip(c, r, rnd.Next(8) + 8);
            else if (rnd.Next(40) == 0)
                Walls->SetChip(c, r, rnd.Next(4) + 60);
        }
    }
    FillChipBlock(*Walls, 19, 28, 4, 3, 24);
    FillChipBlock(*Walls, 20, 29, 2, 2, -1);
    for (int c = 1; c <= 40; ++c)
        for (int r = 1; r <= 2; ++r) Walls->SetChip(c, r, -1);
}

namespace {

void Mix(std::uint64_t& h, std::int64_t v) {
    h ^= std::uint64_t(v);
    h *= 1099511628211ull;
}

}  // namespace

std::uint64_t TRulesWorld::StateHash() const {
    std::uint64_t h = 14695981039346656037ull;
    for (int i = 0; i < GameGeneral->TankCount(); ++i) {
        const TTankSprite* t = GameGeneral->Tanks(i);
        for (std::int64_t v :
             {std::int64_t(t->X * 1000), std::int64_t(t->Y * 1000), std::int64_t(t->Life),
              std::int64_t(t->Kind), std::int64_t(t->Speed), std::int64_t(t->Ammo),
              std::int64_t(t->Heat), std::int64_t(t->UniqueId)})
            Mix(h, v);
    }
    for (int p = 0; p <= GameGeneral->PlayerCount(); ++p) {
        Mix(h, GameGeneral->GetScore(p));
        Mix(h, GameGeneral->GetLives(p));
    }
    for (std::uint16_t n : GameGeneral->EnemyReserve) Mix(h, n);
    for (int c = 0; c < MapCols; ++c)
        for (int r = 0; r < MapRows; ++r) Mix(h, Walls->GetChip(c, r));
    Mix(h, Engine.Count());
    Mix(h, GameRandom().Seed());
    return h;
}

}  // namespace tank::testing
