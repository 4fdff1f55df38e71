#include "tank/game/loop/GameClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace tank {
namespace {

struct StepCase {
    int lagCount;
    int interval;
    int gameSpeed;
    int dt;
};

TEST(GameClock, GameTimePerCall) {
    const std::vector<StepCase> cases{
        // One interval of 5 ms at every speed.
        {1, 5, -1, 5},
        {1, 5, 0, 6},
        {1, 5, 1, 7},
        {1, 5, 2, 8},
        {1, 5, 3, 10},
        // One interval of 10 ms ("Max100FPS").
        {1, 10, -1, 11},
        {1, 10, 0, 13},
        {1, 10, 1, 15},
        {1, 10, 2, 17},
        {1, 10, 3, 20},
        // Lag is clamped to 100 ms before the speed factor.
        {20, 5, 0, 133},
        {21, 5, 0, 133},
        {50, 5, 0, 133},
        {50, 5, 3, 200},
        {50, 5, -1, 110},
        {1 << 30, 10, 0, 133},
        // Speeds outside the table count as its ends.
        {1, 5, -2, 5},
        {1, 5, 4, 10},
    };
    for (const StepCase& c : cases) {
        EXPECT_EQ(GameTimeStep(c.lagCount, c.interval, c.gameSpeed), c.dt)
            << "lag " << c.lagCount << " interval " << c.interval << " speed " << c.gameSpeed;
    }
}

struct TickCase {
    int dt;
    int calls;
    int ticks;
    int accumulator;
};

TEST(GameClock, TicksAfterCalls) {
    const std::vector<TickCase> cases{
        // 6 units a call: 6 -> -14 (tick), -8, -2, 4 -> -16 (tick), -10, -4, 2 -> -18 (tick).
        {6, 1, 1, -14},
        {6, 2, 1, -8},
        {6, 3, 1, -2},
        {6, 4, 2, -16},
        {6, 7, 3, -18},
        {6, 10, 3, 0},
        {6, 11, 4, -14},
        // Exactly one tick's worth leaves nothing over.
        {20, 1, 1, 0},
        {20, 5, 5, 0},
        // A clamped slow call catches up with seven ticks, then six or seven.
        {133, 1, 7, -7},
        {133, 2, 14, -14},
        {133, 3, 20, -1},
        {0, 3, 0, 0},
    };
    for (const TickCase& c : cases) {
        TLogicClock clock;
        int seen = 0;
        for (int i = 0; i < c.calls; ++i) {
            clock.Advance(c.dt, [&] {
                ++seen;
                EXPECT_EQ(clock.TickCount, seen) << "a tick sees its own count";
            });
        }
        EXPECT_EQ(clock.TickCount, c.ticks) << c.dt << " units x " << c.calls;
        EXPECT_EQ(clock.Accumulator, c.accumulator) << c.dt << " units x " << c.calls;
        EXPECT_EQ(seen, c.ticks);
    }
}

TEST(GameClock, NetworkFrameThresholds) {
    // 200 div (NetworkSpeed + 2): about 5 x NetworkSpeed + 10 frames per 1000 units.
    const std::vector<std::pair<int, int>> cases{{0, 100}, {1, 66}, {2, 50}, {3, 40}, {4, 33},
                                                 {5, 28},  {6, 25}, {7, 22}, {8, 20}};
    for (const auto& [speed, threshold] : cases) {
        EXPECT_EQ(NetFrameThreshold(speed), threshold) << "speed " << speed;
        EXPECT_FALSE(NetFrameDue(threshold, speed)) << "speed " << speed;
        EXPECT_TRUE(NetFrameDue(threshold + 1, speed)) << "speed " << speed;
    }
    // Nothing outside 0..8 divides by zero.
    EXPECT_EQ(NetFrameThreshold(-2), 100);
    EXPECT_EQ(NetFrameThreshold(20), 20);
}

}  // namespace
}  // namespace tank
