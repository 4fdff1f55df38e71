#pragma once
// What the engine runner's tests share: a wait for a condition, prompts that answer nothing,
// and the name of the profile in use.

#include "ConfigFileManager.h"
#include "EngineRunner.h"
#include "Timer.h"

#include <QString>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

// Polls until the condition holds; generous, since the machine may be loaded.
inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10),
                    std::chrono::milliseconds interval = std::chrono::milliseconds(1)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(interval);
    }
    return true;
}

class TNoPrompts : public TProfilePrompts {
public:
    QString InputName(const QString&, const QString&) override { return {}; }
    TAnswer Ask(const QString&, const QString&, bool) override { return No; }
    void ShowError(const QString&, const QString&) override {}
};

// Read under the timer's lock, as the running tick may switch it.
inline QString CurrentName() {
    const std::lock_guard lock(csTimer);
    return ConfigFileManager->ConfigNames.value(ConfigFileManager->CurrentIndex);
}
