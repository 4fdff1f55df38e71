#include "platform/desktop/ScriptedForeground.h"

#include <cerrno>

namespace platform::desktop {

void ScriptedForeground::addWindow(WindowId id, Window window) {
    const std::lock_guard lock(mutex_);
    windows_[id] = std::move(window);
}

void ScriptedForeground::bringToFront(WindowId id) {
    const std::lock_guard lock(mutex_);
    front_ = id;
    // Resetting here makes askedSinceChange count only the polls made after this change.
    asked_ = 0;
}

int ScriptedForeground::askedSinceChange() const {
    const std::lock_guard lock(mutex_);
    return asked_;
}

WindowId ScriptedForeground::foregroundWindow() {
    const std::lock_guard lock(mutex_);
    ++asked_;
    return front_;
}

bool ScriptedForeground::isDesktop(WindowId window) {
    const std::lock_guard lock(mutex_);
    const auto found = windows_.find(window);
    // Id 0 counts as the desktop even though it was never declared.
    return window == 0 || (found != windows_.end() && found->second.desktop);
}

QString ScriptedForeground::windowTitle(WindowId window, int maxChars) {
    const std::lock_guard lock(mutex_);
    const auto found = windows_.find(window);
    // An unknown window gets an empty title.
    return found != windows_.end() ? found->second.title.left(maxChars) : QString();
}

std::optional<pid_t> ScriptedForeground::windowProcessId(WindowId window) {
    const std::lock_guard lock(mutex_);
    const auto found = windows_.find(window);
    return found != windows_.end() ? found->second.pid : std::nullopt;
}

std::optional<QString> ScriptedForeground::imagePath(pid_t pid) {
    const std::lock_guard lock(mutex_);
    for (const auto& [id, window] : windows_) {
        // The first window in id order that has this pid and a path wins.
        if (window.pid == pid && !window.imagePath.isEmpty()) return window.imagePath;
    }
    // ESRCH is the errno for no such process, which callers reading errno would see for a process
    // that does not exist.
    errno = ESRCH;
    return std::nullopt;
}

}  // namespace platform::desktop
