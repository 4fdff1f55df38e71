#pragma once
// The cheap questions the engine asks the X server: which window is in front, its title and
// process, whether it is the desktop, and which character a key gives on the current keyboard
// map. Runs on its own connection, so the timer thread can ask every tick; without a display
// every answer is "none".

#include "platform/desktop/ForegroundQuery.h"

#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace platform::desktop {

class DisplayQuery final : public ForegroundQuery {
public:
    // nullptr connects to $DISPLAY.
    explicit DisplayQuery(const char* displayName = nullptr);
    ~DisplayQuery() override;
    DisplayQuery(const DisplayQuery&) = delete;
    DisplayQuery& operator=(const DisplayQuery&) = delete;

    // One connection for the whole process, opened on first use.
    static DisplayQuery& shared();

    bool isOpen() const;
    WindowId rootWindow() const;
    // _NET_ACTIVE_WINDOW, else the input focus; 0 when there is none.
    WindowId foregroundWindow() override;
    // The root window, no window or a window of type _NET_WM_WINDOW_TYPE_DESKTOP.
    bool isDesktop(WindowId window) override;
    // _NET_WM_NAME, else WM_NAME; at most maxChars characters.
    QString windowTitle(WindowId window, int maxChars = 2048) override;
    // _NET_WM_PID of the window or of the nearest ancestor that has one; without one, the
    // process of the local client that made the window (X-Resource extension).
    std::optional<pid_t> windowProcessId(WindowId window) override;
    // The unshifted character of the key that carries the keysym in the current keyboard map,
    // 0 when no key carries it or its keysym is not a character.
    char32_t keyCharacter(std::uint32_t keysym);
    // The keysym on the first level of the key with this keycode in the current keyboard map
    // (what the key reads without Shift), 0 when it carries none.
    std::uint32_t baseKeysym(std::uint32_t keycode);

private:
    struct Impl;
    mutable std::mutex mutex_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::desktop
