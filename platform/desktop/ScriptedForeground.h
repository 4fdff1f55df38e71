#pragma once
// A window in front that tests set by hand: windows are declared with their title, process and
// executable, and one of them is brought to the front. Safe to ask from the timer thread while
// the test thread changes it.

#include "platform/desktop/ForegroundQuery.h"

#include <map>
#include <mutex>

namespace platform::desktop {

class ScriptedForeground final : public ForegroundQuery {
public:
    struct Window {
        QString title;
        std::optional<pid_t> pid;
        QString imagePath;
        bool desktop = false;
    };

    void addWindow(WindowId id, Window window);
    // 0 = no window in front.
    void bringToFront(WindowId id);
    // How often the window in front was asked for since the last bringToFront.
    int askedSinceChange() const;

    WindowId foregroundWindow() override;
    bool isDesktop(WindowId window) override;
    QString windowTitle(WindowId window, int maxChars) override;
    std::optional<pid_t> windowProcessId(WindowId window) override;
    std::optional<QString> imagePath(pid_t pid) override;

private:
    mutable std::mutex mutex_;
    std::map<WindowId, Window> windows_;
    WindowId front_ = 0;
    int asked_ = 0;
};

}  // namespace platform::desktop
