/*
 * Turns timer lag into game time units scaled by the speed setting, and decides when a host sends
 * its next network frame.
 */
#include "tank/game/loop/GameClock.h"

#include <algorithm>

namespace tank {

int GameTimeStep(int lagCount, int interval, int gameSpeed) {
    // Lag 3 at 5 ms with GameSpeed 0 gives 15 ms × 100 / 75 = 20 units.
    const int elapsed =
        int(std::min<long long>(static_cast<long long>(lagCount) * interval, MaxCallMilliseconds));
    const int speed = std::clamp(gameSpeed, MinGameSpeed, MaxGameSpeed);
    return elapsed * GameSpeedTable[std::size_t(speed - MinGameSpeed)] / 75;
}

int NetFrameThreshold(int networkSpeed) {
    return 200 / (std::clamp(networkSpeed, MinNetworkSpeed, MaxNetworkSpeed) + 2);
}

bool NetFrameDue(int netElapsed, int networkSpeed) {
    return netElapsed > NetFrameThreshold(networkSpeed);
}

}  // namespace tank
