#pragma once
// What the engine runner's tests share: a wait for a condition, prompts that answer nothing,
// and the name of the profile in use.

#include "ConfigFileManager.h"
#include "EngineRunner.h"
#include "Timer.h"
#include "tests/support/WaitUntil.h"

#include <QString>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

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
