#pragma once
// What the engine benchmarks share: their start-up, a host for the engine and an output that
// passes events on, besides what every benchmark shares.

#include "AppInfo.h"
#include "BenchBase.h"
#include "ConfigFile.h"
#include "Engine.h"
#include "platform/output/Output.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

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

// The engine as a benchmark runs it: a display of its own when none is given, settings of their
// own in a temporary folder, the controller subsystem open and a host serving one profile.
// What the benchmark hooks to the output it releases and unhooks itself, before this goes.
class EngineBench {
public:
    EngineBench(int& argc, char** argv);
    ~EngineBench();
    EngineBench(const EngineBench&) = delete;
    EngineBench& operator=(const EngineBench&) = delete;

    // False, with the reason on standard error, when there is no display or the controller
    // subsystem does not open.
    bool ok() const { return ok_; }
    TApplicationInfo& settings() { return settings_; }
    TConfigFile& profile() { return *profile_; }

private:
    bool displayed_;
    QCoreApplication app_;
    QTemporaryDir dir_;
    TApplicationInfo settings_;
    std::unique_ptr<TConfigFile> profile_ = std::make_unique<TConfigFile>();
    Host host_;
    bool ok_ = false;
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
