#pragma once
// The questions asked every tick about the window in front: which window it is, whether it is
// the desktop, its title, its process and that process's executable. The display answers them
// in the program; tests can script the answers instead.

#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace platform::desktop {

using WindowId = std::uint64_t;  // an X window; 0 = none

// The executable of a process (readlink /proc/PID/exe); nullopt with errno set when unreadable.
std::optional<QString> processImagePath(pid_t pid);

class ForegroundQuery {
public:
    virtual ~ForegroundQuery() = default;

    // 0 when there is none.
    virtual WindowId foregroundWindow() = 0;
    // The root window, no window or a window the desktop draws on.
    virtual bool isDesktop(WindowId window) = 0;
    // At most maxChars characters.
    virtual QString windowTitle(WindowId window, int maxChars) = 0;
    virtual std::optional<pid_t> windowProcessId(WindowId window) = 0;
    virtual std::optional<QString> imagePath(pid_t pid) { return processImagePath(pid); }
};

}  // namespace platform::desktop
