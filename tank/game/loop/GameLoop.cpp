/*
 * Implements the windowless loop. The constructor clips dirty rectangles to the screen and shifts
 * the engine so world cell (1, 1) lands at the screen's corner. CreateMaps and CreateDirector put
 * the loop's maps, items and director into the shared GroundMap, WallMap, GameGeneral and
 * field-items slots. Step spends game time on fixed logic ticks; each tick reads input, lets tanks
 * think, animates chips and moves sprites, while ClientStep only counts host frames and moves by
 * their time. The destructor takes back only those slots that still point at this loop's own
 * objects.
 */
#include "tank/game/loop/GameLoop.h"

#include "tank/game/loop/GameState.h"
#include "tank/game/sprites/DefineSpriteMaps.h"

namespace tank {

namespace {

constexpr int ScreenWidth = 640;
constexpr int ScreenHeight = 480;
constexpr int ChipSize = 16;
constexpr int NameCheckTicks = 8;

// Each map is made in the given engine with 16-pixel square chips and every cell -1, at draw order
// z.
TChipsSprite* newMap(TSpriteEngine& engine, int layers, int z) {
    auto* map = new TChipsSprite(&engine);
    map->ChipWidth = map->ChipHeight = ChipSize;
    map->SetMapSize(MapCols, MapRows, layers);
    map->FillChips(-1);
    map->SetZ(z);
    return map;
}

}  // namespace

TGameLoop::TGameLoop() {
    DirtyRects.Clear();
    DirtyRects.ClipRect = {0, 0, ScreenWidth, ScreenHeight};
    DirtyRects.MergeArea = 1024;
    // 42 x 32 cells of 16 pixels span 672 x 512 world pixels; with this one-chip shift, columns 1
    // to 40 and rows 1 to 30 fill the 640 x 480 screen and the outer ring lies off it.
    Engine().X = -ChipSize;
    Engine().Y = -ChipSize;
}

TGameLoop::~TGameLoop() {
    // The director outlives the loop until the next one replaces it; what it borrowed does not.
    if (TGeneral* director = Director()) {
        director->SetPlayerInput(1, nullptr);
        director->SetPlayerInput(2, nullptr);
    }
    // Done before the engine is cleared, while ground_ is still there to drop its CacheSurface.
    FreeGroundCache();
    // Tanks leave the director's list as they go.
    Engine().Clear();
    // Each slot is reset only when it still holds this loop's object, so what a newer loop
    // installed stays.
    if (FieldItems() == &items_) SetFieldItems(nullptr);
    if (GroundMap == ground_) GroundMap = nullptr;
    if (WallMap == walls_) WallMap = nullptr;
    DirtyRects.Clear();
}

// Client maps get one more layer for fire at GroundFireLayer and WallFireLayer; the ground draws
// at z -3 and the walls at z 8.
void TGameLoop::CreateMaps(platform::dx::TDXImageList& images, bool client) {
    TPictureCollectionItem* back = images.Find(QStringLiteral("Back"));
    TPictureCollectionItem* fire = images.Find(QStringLiteral("_B_Fire"));
    ground_ = newMap(Engine(), client ? 3 : 2, -3);
    ground_->BackgroundOrigin = {ChipSize, ChipSize};
    ground_->SetLayerImage(0, back);
    ground_->SetLayerImage(1, images.Find(QStringLiteral("Shadow")));
    if (client) ground_->SetLayerImage(GroundFireLayer, fire);
    walls_ = newMap(Engine(), client ? 2 : 1, 8);
    walls_->SetLayerImage(0, back);
    if (client) walls_->SetLayerImage(WallFireLayer, fire);
    GroundMap = ground_;
    WallMap = walls_;
}

// The surface is made only on the first call, so later sizes are ignored, but each call
// re-attaches it to the current ground map.
void TGameLoop::CreateGroundCache(int width, int height) {
    if (!groundCache_) groundCache_ = std::make_unique<TDirectDrawSurface>(width, height);
    if (ground_) ground_->CacheSurface = groundCache_.get();
}

void TGameLoop::FreeGroundCache() {
    if (ground_) ground_->CacheSurface = nullptr;
    groundCache_.reset();
}

void TGameLoop::CreateDirector(TPlayerTank::TInputSource* player1,
                               TPlayerTank::TInputSource* player2, std::string hiscoreFile) {
    // The old director is destroyed before the new one is built, so two never exist in the engine
    // at once.
    GameGeneral.reset();
    GameGeneral = std::make_unique<TGeneral>(&Engine(), std::move(hiscoreFile));
    GameGeneral->SetPlayerCount(2);
    GameGeneral->SetPlayerInput(1, player1);
    GameGeneral->SetPlayerInput(2, player2);
    SetFieldItems(&items_);
}

// GameGeneral may hold a director built for another engine; only one whose Engine() is this loop's
// counts.
TGeneral* TGameLoop::Director() {
    TGeneral* director = GameGeneral.get();
    return director && director->Engine() == &Engine() ? director : nullptr;
}

int TGameLoop::Step(int dt) {
    // The countdowns drop only while positive and may end below zero: 30 left with dt 50 ends at
    // -20.
    if (EnemyFreezeTime > 0) EnemyFreezeTime -= dt;
    if (PlayerFreezeTime > 0) PlayerFreezeTime -= dt;
    if (OnUpdateStateTimers) OnUpdateStateTimers(dt);
    return Clock.Advance(dt, [this] { tick(); });
}

void TGameLoop::tick() {
    // The name check runs when TickCount is a multiple of 8; the tanks think only on even counts,
    // so tick 7 skips both and tick 8 runs both.
    if (OnCheckNameEntry && Clock.TickCount % NameCheckTicks == 0) OnCheckNameEntry();
    if (OnInput) OnInput();
    TGeneral* director = Director();
    if (director && Clock.TickCount % 2 == 0) {
        // A tank's decision may take tanks off the list.
        for (int i = 0; i < director->TankCount(); ++i) {
            if (TTankSprite* tank = director->Tanks(i)) tank->Think();
        }
    }
    if (ground_ && walls_) AnimateMapChips(Clock.TickCount, *ground_, *walls_);
    // The director ticks only on the attract and playing screens; elsewhere the sprites still
    // move.
    if (director && (GameState == gsAttract || GameState == gsPlaying)) director->Tick();
    if (OnOverlayRects) OnOverlayRects();
    moveAll(LogicTickUnits);
}

void TGameLoop::ClientStep(int moveCount) {
    // A client has no accumulator: each host frame is exactly one tick on the clock.
    Clock.TickCount += 1;
    if (ground_ && walls_) AnimateClientMaps(Clock.TickCount, *ground_, *walls_);
    moveAll(moveCount);
}

void TGameLoop::moveAll(int units) {
    if (ground_) ground_->RefreshChangedCells();
    if (walls_) walls_->RefreshChangedCells();
    DXSpriteEngine.MoveAll(units);
}

void TGameLoop::DrawSprites() {
    // Freeing first keeps sprites killed during the ticks out of this frame's rectangles and
    // drawing.
    DXSpriteEngine.FreeDead();
    DXSpriteEngine.UpdateDirtyRects();
    DXSpriteEngine.DrawAll();
}

}  // namespace tank
