#pragma once
// A game world without a window: the engine, the two tile maps, a picture list of blank
// pictures with the game's pattern layout, the director, a recorded sound sink and scripted
// input, driven tick by tick as the game loop drives it.

#include "platform/dx/ImageList.h"
#include "tank/game/DXSprite.h"
#include "tank/game/DefineSpriteGeneral.h"
#include "tank/game/Random.h"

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

    // One logic tick: decisions every second tick, the director, the sprites, dead sprites freed.
    void Tick();
    // Open ground, no walls, the border solid.
    void OpenField();
    // A random stage: ice and water blocks, walls of every strength, cover, a brick ring
    // around the base.
    void GenerateStage(std::uint32_t seed);
    // A hash of everything the rules decide: tanks, scores, lives, reserve, walls, random seed.
    std::uint64_t StateHash() const;

    TSpriteEngine Engine;
    platform::dx::TDXImageList Images;
    TChipsSprite* Ground = nullptr;
    TChipsSprite* Walls = nullptr;
    TRecordingSounds Sounds;
    TScriptedInput Input1, Input2;
    QTemporaryDir Folder;
    int TickCount = 0;
};

}  // namespace tank::testing
