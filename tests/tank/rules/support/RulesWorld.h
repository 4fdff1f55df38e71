#pragma once
// A game world without a window: the game loop with its engine, tile maps and director, a picture
// list of blank pictures with the game's pattern layout, an offscreen display, a recorded sound
// sink and scripted input.

#include "platform/dx/ImageList.h"
#include "tank/game/loop/GameLoop.h"
#include "tank/game/rules/DefineSpriteGeneral.h"
#include "tank/game/sprites/DXSprite.h"
#include "tank/game/sprites/Random.h"

#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tank::testing {

class TRecordingSounds : public TGameWindowHooks {
public:
    void PlaySound(int index, bool broadcast) override { Played.push_back({index, broadcast}); }
    struct TPlayed {
        int index;
        bool broadcast;
    };
    std::vector<TPlayed> Played;
    int Count(int index) const;
};

class TScriptedInput : public TPlayerTank::TInputSource {
public:
    unsigned Bits = 0;
    unsigned States() const override { return Bits; }
};

class TRulesWorld {
public:
    explicit TRulesWorld(std::uint32_t seed = 1);
    ~TRulesWorld();

    // One call of the game's timer at normal speed (a 5 ms interval brings 6 time units) and
    // its drawing pass (with Drawing off only the dead are freed); a logic tick runs every third
    // or fourth call.
    void Frame();
    bool Drawing = true;
    // Open ground, no walls, the border solid.
    void OpenField();
    // A random stage: ice and water blocks, walls of every strength, cover, a brick ring
    // around the base.
    void GenerateStage(std::uint32_t seed);
    // A hash of everything the game decides: every sprite's place and state, the director's
    // counters, both maps' cells, the clock, the freeze countdowns and the random seed.
    std::uint64_t StateHash();
    int TickCount() const { return Loop.Clock.TickCount; }

    // Declared before the loop: its sprites refer to the pictures until they are freed.
    platform::dx::TDXImageList Images;
    platform::dx::TCustomDXDraw Display;
    TGameLoop Loop;
    TSpriteEngine& Engine = Loop.Engine();
    TGameItems& Items = Loop.Items();
    TChipsSprite* Ground = nullptr;
    TChipsSprite* Walls = nullptr;
    TRecordingSounds Sounds;
    TScriptedInput Input1, Input2;
    QTemporaryDir Folder;
};

}  // namespace tank::testing
