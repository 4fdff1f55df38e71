#pragma once
// What the engine benchmarks share: a host for the engine and an output that passes events on,
// besides what every benchmark shares.

#include "BenchBase.h"
#include "Engine.h"
#include "platform/output/Output.h"

namespace bench {

class Host final : public TEngineHost {
public:
    TConfigFile* CurrentProfile() override { return profile; }
    void LoadConfigFile(const QString&) override {}
    void OnTargetWindowChanged(const QString&, const QString&) override {}
    void PostToMainWindow(std::uint32_t) override {}
    void PostToDeviceDialog(std::uint32_t) override {}
    TConfigFile* profile = nullptr;
};

// Passes everything on to another output; a benchmark overrides what it watches.
class ForwardingSynthesizer : public platform::output::Synthesizer {
public:
    explicit ForwardingSynthesizer(platform::output::Synthesizer& next) : next_(next) {}
    void key(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) override {
        next_.key(vk, scan, flags);
    }
    void mouse(std::uint32_t flags, int dx, int dy, int data) override {
        next_.mouse(flags, dx, dy, data);
    }
    void keyMessage(platform::output::WindowId window, std::uint32_t message, std::uint32_t wParam,
                    std::uint32_t lParam) override {
        next_.keyMessage(window, message, wParam, lParam);
    }
    void flush() override { next_.flush(); }

private:
    platform::output::Synthesizer& next_;
};

}  // namespace bench
