// Logic ticks per second of a battle on a generated stage: two scripted players against 20
// computer tanks kept on the field from a large reserve, run by the game loop's timer calls
// (6 units each, as the 5 ms timer brings) with their drawing passes into an offscreen display
// of blank pictures, without a window.

#include "RulesWorld.h"
#include "Simulation.h"

#include <QElapsedTimer>

#include <cstdio>

using namespace tank;
using namespace tank::testing;

int main() {
    constexpr int WarmUp = 500;
    constexpr int Ticks = 20000;
    TRulesWorld world(4242);
    TBattle battle(world, 77, 20, 200, 1);
    for (int i = 0; i < WarmUp; ++i) battle.Step();
    long long tanksSeen = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Ticks; ++i) {
        battle.Step();
        tanksSeen += GameGeneral->EnemiesOnField;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("rules: game loop, timer calls of 6 units, offscreen frames of blank pictures\n");
    std::printf("rules: %d logic ticks in %.3f s\n", Ticks, seconds);
    std::printf("rules: %.0f ticks per second (%.1f us per tick)\n", Ticks / seconds,
                seconds * 1e6 / Ticks);
    std::printf("rules: %.1f computer tanks on the field on average, %d placed, %d destroyed\n",
                double(tanksSeen) / Ticks, battle.EnemiesPlaced(), battle.EnemiesDestroyed());
    std::printf("rules: real time needs 66.7 ticks per second (one per 15 ms)\n");
    return 0;
}
