/*
 * Builds the engine's environment in member order: the display check, the Qt application, settings
 * in the temporary folder, then the input devices and the host. The destructor undoes the host and
 * the devices only when the constructor got that far, but always clears AppInfo.
 */
#include "BenchSupport.h"

#include "JoystickDI.h"
#include "platform/input/Input.h"

#include <cstdio>

namespace bench {

EngineBench::EngineBench(int& argc, char** argv)
    : displayed_(EnsureDisplay(argc, argv)),
      app_(argc, argv),
      settings_(dir_.filePath(QStringLiteral("Marvokin")), {}) {
    AppInfo = &settings_;
    if (!displayed_) return;
    if (!InitInputDevices()) {
        std::fprintf(stderr, "no controller subsystem: %s\n", platform::input::lastError().c_str());
        return;
    }
    host_.profile = profile_.get();
    SetEngineHost(&host_);
    ok_ = true;
}

EngineBench::~EngineBench() {
    if (ok_) {
        SetEngineHost(nullptr);
        DeinitInputDevices();
    }
    AppInfo = nullptr;
}

}  // namespace bench
