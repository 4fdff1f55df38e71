/*
 * Game-wide random numbers from a replaceable generator, falling back to a built-in one.
 */
#include "tank/game/sprites/Random.h"

#include <chrono>

namespace tank {

namespace {
TRandom builtIn;
TRandom* current = &builtIn;
}  // namespace

void TRandom::Randomize() {
    seed_ = std::uint32_t(std::chrono::steady_clock::now().time_since_epoch().count());
}

int TRandom::Random(int range) {
    next();
    if (range <= 0) return 0;
    // Scales the seed into 0 to range - 1 by taking the high 32 bits of seed * range.
    return int((std::uint64_t(seed_) * std::uint32_t(range)) >> 32);
}

TRandom& GameRandom() {
    return *current;
}

void SetGameRandom(TRandom* random) {
    current = random ? random : &builtIn;
}

}  // namespace tank
