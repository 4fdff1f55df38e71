#pragma once
// The game loop's arithmetic, kept free of the display: elapsed timer intervals become game time
// units, game time is eaten in fixed logic ticks of 20 units, and a host paces its network
// frames by game time.

#include <array>

namespace tank {

// Percent of normal speed x 0.75 for GameSpeed -1 to 3.
inline constexpr std::array<int, 5> GameSpeedTable{83, 100, 117, 133, 150};
inline constexpr int MinGameSpeed = -1;
inline constexpr int MaxGameSpeed = 3;
inline constexpr int MinNetworkSpeed = 0;
inline constexpr int MaxNetworkSpeed = 8;
inline constexpr int LogicTickUnits = 20;
// A single timer call never simulates more than this many milliseconds.
inline constexpr int MaxCallMilliseconds = 100;
// The frame timer's interval in ms by the time mode: "NoLimited" lets the game draw up to 200
// frames a second, "Max100FPS" at most 100. A frame still on its way to the screen may hold a
// call back; the time comes with the next call's lag count, so game time stays true.
inline constexpr int NoLimitedInterval = 5;
inline constexpr int Max100FpsInterval = 10;
inline constexpr int TimerInterval(bool max100Fps) {
    return max100Fps ? Max100FpsInterval : NoLimitedInterval;
}

// Game time units for one timer call (GameSpeed outside -1..3 counts as the nearest end).
int GameTimeStep(int lagCount, int interval, int gameSpeed);

// Time units a host waits, beyond which the next network frame is sent (NetworkSpeed 0..8).
int NetFrameThreshold(int networkSpeed);
bool NetFrameDue(int netElapsed, int networkSpeed);

// Game time not yet spent and logic ticks run so far.
struct TLogicClock {
    int Accumulator = 0;
    int TickCount = 0;

    // Adds dt and runs one tick for every 20 units while time is left; tick() sees the new
    // TickCount. Returns the number of ticks run.
    template <typename Tick>
    int Advance(int dt, Tick&& tick) {
        Accumulator += dt;
        int ran = 0;
        while (Accumulator > 0) {
            Accumulator -= LogicTickUnits;
            ++TickCount;
            ++ran;
            tick();
        }
        return ran;
    }
};

}  // namespace tank
