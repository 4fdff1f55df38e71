/*
 * Builds a headless game world for the rules tests and lets them lay out stages and fingerprint
 * the state. The constructor registers blank pictures under the game's names and sizes, seeds the
 * game random, routes sounds to a recorder, and builds the maps, display, ground cache and
 * director before setting the game to playing. The destructor undoes those globals. OpenField and
 * GenerateStage rewrite both maps, Frame runs one step, and StateHash folds the sprites, director
 * counters, maps, clock and seed into one number so that runs can be compared.
 */
#include "RulesWorld.h"

#include "tank/game/loop/GameState.h"
#include "tank/game/rules/DefineSpriteEnemy.h"
#include "tank/game/sprites/DefineSpriteMaps.h"
#include "tank/game/sprites/DefineSpriteText.h"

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
    // Runs a linear congruential step, then scales the top 24 bits of the seed to [0, range). For
    // example, with seed >> 8 at 0x800000 and range 7, the product shifted right by 24 gives 3.
    int Next(int range) {
        seed = seed * 1103515245u + 12345u;
        return int((std::uint64_t(seed >> 8) * std::uint32_t(range)) >> 24);
    }
};

}  // namespace

TRulesWorld::TRulesWorld(std::uint32_t seed) {
    // Each picture is a transparent sheet of columns x rows patterns, so lookups such as
    // Find("Tank") work without real artwork.
    for (const TPictureLayout& l : Layout) {
        QImage image(l.width * l.columns, l.height * l.rows, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        Images.Add(QString::fromLatin1(l.name), l.width, l.height).SetPicture(image);
    }
    GameImageList = &Images;
    GameRandom().SetSeed(seed);
    SetGameWindowHooks(&Sounds);
    // Field items start unset, and tests attach their own after construction.
    SetFieldItems(nullptr);
    Loop.CreateMaps(Images, false);
    Ground = Loop.Ground();
    Walls = Loop.Walls();
    Loop.SetDisplay(&Display);
    Display.Initialize();
    Loop.CreateGroundCache(Display.SurfaceWidth(), Display.SurfaceHeight());
    // These are cleared so the world starts with no freeze time and empty cost maps.
    EnemyFreezeTime = PlayerFreezeTime = 0;
    NormalCostMap = HoverCostMap = AntiSkidCostMap = TCostMap{};
    Loop.CreateDirector(&Input1, &Input2, Folder.filePath("Hiscore.Dat").toStdString());
    GameState = gsPlaying;
}

TRulesWorld::~TRulesWorld() {
    GameGeneral.reset();
    GameState = gsNone;
    SetGameWindowHooks(nullptr);
    GameImageList = nullptr;
}

void TRulesWorld::Frame() {
    // Runs one game step, then either draws the sprites or frees the dead ones. Dirty rectangles
    // are cleared either way.
    Loop.Step(GameTimeStep(1, 5, 0));
    if (Drawing) {
        Loop.DrawSprites();
    } else {
        Loop.DXSpriteEngine.FreeDead();
    }
    DirtyRects.Clear();
}

void TRulesWorld::OpenField() {
    for (int c = 0; c < MapCols; ++c) {
        for (int r = 0; r < MapRows; ++r) {
            // Only the outer ring gets chip 64, on both layers, and every interior cell is emptied
            // to -1.
            const bool border = c == 0 || r == 0 || c == MapCols - 1 || r == MapRows - 1;
            Ground->SetChip(c, r, border ? 64 : -1);
            Walls->SetChip(c, r, border ? 64 : -1);
        }
    }
}

void TRulesWorld::GenerateStage(std::uint32_t seed) {
    OpenField();
    TStageRandom rnd{seed};
    // Ground is laid first, in 2 x 2 blocks at odd positions, each with a 1-in-7 chance and a kind
    // from 0 to 7. Every Next call advances the seed, and the else-if chain below draws only as
    // far as it gets, so reordering any step changes the whole stage for a given seed.
    for (int r = 1; r <= 29; r += 2)
        for (int c = 1; c <= 39; c += 2)
            if (rnd.Next(7) == 0) FillChipBlock(*Ground, c, r, 2, 2, rnd.Next(8));
    for (int r = 1; r <= 30; ++r) {
        for (int c = 1; c <= 40; ++c) {
            // Cells whose ground chip is 4 or more get no wall, while cells at -1 or 0 to 3 can.
            if (Ground->GetChip(c, r) >= 4) continue;
            // Each cell gets chips 24 to 59 with a 1-in-5 chance; failing that, chips 8 to 15 with
            // 1 in 15; failing that, chips 60 to 63 with 1 in 40.
            if (rnd.Next(5) == 0)
                Walls->SetChip(c, r, rnd.Next(36) + 24);
            else if (rnd.Next(15) == 0)
                Walls->SetChip(c, r, rnd.Next(8) + 8);
            else if (rnd.Next(40) == 0)
                Walls->SetChip(c, r, rnd.Next(4) + 60);
        }
    }
    // Places a 4 x 3 brick block at columns 19 to 22, rows 28 to 30, and clears its inner 2 x 2.
    // The loop then clears walls from rows 1 and 2 across the whole width.
    FillChipBlock(*Walls, 19, 28, 4, 3, 24);
    FillChipBlock(*Walls, 20, 29, 2, 2, -1);
    for (int c = 1; c <= 40; ++c)
        for (int r = 1; r <= 2; ++r) Walls->SetChip(c, r, -1);
}

namespace {

// Each value is xor-ed into h, which is then multiplied by a fixed constant, so the order of
// mixing changes the result.
void Mix(std::uint64_t& h, std::int64_t v) {
    h ^= std::uint64_t(v);
    h *= 1099511628211ull;
}

void mixSprite(std::uint64_t& h, const TSprite& s) {
    // Positions are scaled by 1000 and truncated, so differences below a thousandth of a unit
    // leave the hash unchanged.
    for (std::int64_t v :
         {std::int64_t(s.X * 1000), std::int64_t(s.Y * 1000), std::int64_t(s.Z),
          std::int64_t(s.Width), std::int64_t(s.Height), std::int64_t(s.Side),
          std::int64_t(s.Alpha), std::int64_t(s.Angle), std::int64_t(s.Dead),
          std::int64_t(s.Visible), std::int64_t(s.Collidable), std::int64_t(s.Count())})
        Mix(h, v);
    if (const auto* image = dynamic_cast<const TImageSprite*>(&s)) {
        Mix(h, std::int64_t(image->AnimPos * 1000));
        Mix(h, image->AnimStart);
    }
    if (const auto* tank = dynamic_cast<const TTankSprite*>(&s)) {
        for (std::int64_t v :
             {std::int64_t(tank->Life), std::int64_t(tank->Kind), std::int64_t(tank->Speed),
              std::int64_t(tank->Ammo), std::int64_t(tank->Heat), std::int64_t(tank->UniqueId)})
            Mix(h, v);
    }
    // Children are mixed depth-first, each after its parent.
    for (int i = 0; i < s.Count(); ++i) mixSprite(h, *s.Items(i));
}

void mixMap(std::uint64_t& h, const TChipsSprite& map) {
    for (std::int16_t chip : map.Chips) Mix(h, chip);
}

}  // namespace

std::uint64_t TRulesWorld::StateHash() {
    std::uint64_t h = 14695981039346656037ull;
    mixSprite(h, Engine);
    const TGeneral& g = *GameGeneral;
    // Players run from 0 to PlayerCount inclusive, so slot 0 is mixed as well.
    for (int p = 0; p <= g.PlayerCount(); ++p) {
        for (std::int64_t v : {g.GetScore(p), g.GetLives(p), g.GetCombo(p), g.GetMaxHits(p),
                               g.GetBestCombo(p), g.GetJoinTimer(p)})
            Mix(h, v);
    }
    for (std::uint16_t n : g.EnemyReserve) Mix(h, n);
    for (std::int64_t v : {g.CostMapCounter, g.MaxEnemies, g.EnemiesOnField, g.CookiesOnField,
                           std::int32_t(g.Credits), std::int32_t(g.Difficulty)})
        Mix(h, v);
    mixMap(h, *Ground);
    mixMap(h, *Walls);
    for (std::int64_t v :
         {Loop.Clock.TickCount, Loop.Clock.Accumulator, EnemyFreezeTime, PlayerFreezeTime})
        Mix(h, v);
    // The random seed goes in last, so runs that drew different numbers of values hash differently
    // even when their sprites match.
    Mix(h, GameRandom().Seed());
    return h;
}

}  // namespace tank::testing
