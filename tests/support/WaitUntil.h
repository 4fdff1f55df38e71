#pragma once
// Waits for what another thread, another process or the X server makes true: polls the
// condition, sleeping between polls, until it holds or the limit has passed, and says whether it
// holds.

#include "tests/support/EventLimit.h"

#include <chrono>
#include <thread>

template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit = EventLimit,
               std::chrono::milliseconds interval = std::chrono::milliseconds(1)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(interval);
    }
    return true;
}
