#pragma once
// How long a test waits for what another thread, another process, the X server or the window
// manager makes true. A wait ends as soon as that holds, so the limit costs a passing test
// nothing; it is long because CI machines run loaded, and the sanitizer build several times
// slower.

#include <chrono>

inline constexpr std::chrono::milliseconds EventLimit = std::chrono::seconds(30);
inline constexpr int EventLimitMs = int(EventLimit.count());
