#pragma once
// The game loop without a window. It owns the sprite engine with the two tile maps and creates
// the director; each timer call hands it game time, which lowers the freeze countdowns, runs the
// screen-state timers and then as many fixed logic ticks as the time allows. The frame's drawing
// pass frees the dead and draws what changed into the display's back buffer.
//
// The game window feeds it time and input and presents the frame; tests and benchmarks drive the
// same loop on an offscreen display. Screen states and the window plug in through the On* hooks.

#include "platform/dx/Display.h"
#include "platform/dx/ImageList.h"
#include "tank/game/loop/GameClock.h"
#include "tank/game/rules/DefineSpriteGeneral.h"
#include "tank/game/rules/DefineSpriteItems.h"
#include "tank/game/sprites/DXSprite.h"

#include <functional>
#include <memory>
#include <string>

namespace tank {

class TGameLoop {
public:
    // The dirty rectangles are set up for the game's 640 x 480 screen, and world cell (1, 1) is
    // drawn at its top-left corner.
    TGameLoop();
    ~TGameLoop();
    TGameLoop(const TGameLoop&) = delete;
    TGameLoop& operator=(const TGameLoop&) = delete;

    TDXSpriteEngine DXSpriteEngine;
    TLogicClock Clock;  // TickCount and Accumulator

    // Once per timer call, before the logic ticks, with the call's game time.
    std::function<void(int dt)> OnUpdateStateTimers;
    // Every 8th logic tick, first thing.
    std::function<void()> OnCheckNameEntry;
    // Every logic tick, before the tanks decide: the players' input is read.
    std::function<void()> OnInput;
    // Every logic tick before the map cells are refreshed: rectangles of what the window draws
    // over the sprites, so that their old pixels are repainted.
    std::function<void()> OnOverlayRects;

    TSpriteEngine& Engine() { return DXSpriteEngine.Engine(); }
    // The engine draws into the display's surface while it is initialised; nullptr: no drawing.
    void SetDisplay(platform::dx::TCustomDXDraw* display) { DXSpriteEngine.SetDXDraw(display); }

    // The two tile maps of 42 x 32 cells, which also become GroundMap and WallMap: the ground
    // with the layers "Back" and "Shadow", the walls with "Back"; a client's maps get a layer
    // of "_B_Fire" more. All chips -1.
    void CreateMaps(platform::dx::TDXImageList& images, bool client);
    TChipsSprite* Ground() const { return ground_; }
    TChipsSprite* Walls() const { return walls_; }
    // The ground map renders into a cache of this size from then on; freed with the display.
    void CreateGroundCache(int width, int height);
    void FreeGroundCache();

    // A new director in this engine replaces GameGeneral, with two players reading the given
    // inputs (not owned; they must outlive the loop or be taken back with SetPlayerInput). The
    // loop's field items (power-ups, the base, fires, mines) become the game's.
    void CreateDirector(TPlayerTank::TInputSource* player1, TPlayerTank::TInputSource* player2,
                        std::string hiscoreFile = "Hiscore.Dat");
    // GameGeneral when it is this loop's director, else nullptr.
    TGeneral* Director();
    TGameItems& Items() { return items_; }

    // One timer call's logic with dt game time units; returns the logic ticks it ran.
    int Step(int dt);
    // A client's step for each frame of the host, which decides everything: the clock counts
    // the frame, the client's maps animate, and the sprites move by the host's frame time.
    void ClientStep(int moveCount);
    // The frame's sprites: the dead freed, the dirty rectangles found and drawn. The caller
    // presents the frame and clears DirtyRects.
    void DrawSprites();

private:
    void tick();
    // Changed map cells are redrawn and every sprite moves.
    void moveAll(int units);

    TChipsSprite* ground_ = nullptr;
    TChipsSprite* walls_ = nullptr;
    std::unique_ptr<TDirectDrawSurface> groundCache_;
    TGameItems items_{&Engine()};
};

}  // namespace tank
