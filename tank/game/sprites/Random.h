#pragma once
// The game's one random generator: a 32-bit linear congruential generator (seed * 134775813 + 1)
// whose integer draws take the high half of seed * range, so a seeded game replays exactly.
// Tests seed it or replace it through GameRandom.

#include <cstdint>

namespace tank {

class TRandom {
public:
    explicit TRandom(std::uint32_t seed = 0) : seed_(seed) {}
    virtual ~TRandom() = default;

    std::uint32_t Seed() const { return seed_; }
    void SetSeed(std::uint32_t seed) { seed_ = seed; }
    // Seeds from the clock.
    void Randomize();
    // 0 .. range-1; 0 when range <= 0.
    virtual int Random(int range);

private:
    void next() { seed_ = seed_ * 134775813u + 1u; }
    std::uint32_t seed_;
};

// The generator every rule draws from.
TRandom& GameRandom();
// Puts another generator in place (nullptr restores the built-in one); not owned.
void SetGameRandom(TRandom* random);

// The draw every rule makes: GameRandom().Random(range).
inline int Rand(int range) {
    return GameRandom().Random(range);
}

}  // namespace tank
