#pragma once
// The whole numbers the rules take from positions and timings, with the Pascal run-time's rounding
// so that a seeded game replays exactly.

#include "platform/text/Text.h"

namespace tank {

// Toward zero.
inline int Trunc(double value) {
    return int(platform::text::delphiTrunc(value));
}

// Half to even.
inline int Round(double value) {
    return int(platform::text::delphiRound(value));
}

}  // namespace tank
