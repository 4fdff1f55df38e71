#pragma once
// What the engine benchmarks share: a display of their own when none is given, a host for the
// engine, the machine's load and the order statistics they print.

#include <string>
#include <vector>

#include "Engine.h"
#include "platform/output/Output.h"

namespace bench {

// Without DISPLAY the program starts again under its own Xvfb (tools/with-x.sh) and this call
// does not return; false when that start failed.
bool EnsureDisplay(int argc, char** argv);

// "0.42 (1 min), 0.51 (5 min)"
std::string LoadAverage();

struct Stats {
    double median = 0;
    double p99 = 0;
    double max = 0;
};
// All zero for no samples.
Stats Summarise(std::vector<double> samples);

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
