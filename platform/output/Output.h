#pragma once
// Stand-ins for the system's input synthesis (keybd_event, SendInput, mouse_event, SendMessage
// of key messages). Callers pass the values they would pass on Windows; each synthesizer turns
// them into X11 or uinput events.

#include <cstdint>
#include <memory>
#include <string>

namespace platform::output {

using WindowId = std::uint64_t;  // an X window; 0 = none

// Key flags as the system defines them.
constexpr std::uint32_t KEYEVENTF_EXTENDEDKEY = 0x0001;
constexpr std::uint32_t KEYEVENTF_KEYUP = 0x0002;
constexpr std::uint32_t KEYEVENTF_SCANCODE = 0x0008;

// Mouse flags as the system defines them.
constexpr std::uint32_t MOUSEEVENTF_MOVE = 0x0001;
constexpr std::uint32_t MOUSEEVENTF_LEFTDOWN = 0x0002;
constexpr std::uint32_t MOUSEEVENTF_LEFTUP = 0x0004;
constexpr std::uint32_t MOUSEEVENTF_RIGHTDOWN = 0x0008;
constexpr std::uint32_t MOUSEEVENTF_RIGHTUP = 0x0010;
constexpr std::uint32_t MOUSEEVENTF_MIDDLEDOWN = 0x0020;
constexpr std::uint32_t MOUSEEVENTF_MIDDLEUP = 0x0040;
constexpr std::uint32_t MOUSEEVENTF_XDOWN = 0x0080;
constexpr std::uint32_t MOUSEEVENTF_XUP = 0x0100;
constexpr std::uint32_t MOUSEEVENTF_WHEEL = 0x0800;
constexpr std::uint32_t MOUSEEVENTF_HWHEEL = 0x1000;
constexpr std::uint32_t MOUSEEVENTF_ABSOLUTE = 0x8000;
constexpr std::uint32_t XBUTTON1 = 0x0001;
constexpr std::uint32_t XBUTTON2 = 0x0002;

constexpr std::uint32_t WM_KEYDOWN = 0x0100;
constexpr std::uint32_t WM_KEYUP = 0x0101;

class Synthesizer {
public:
    virtual ~Synthesizer() = default;
    // keybd_event / SendInput of one keyboard input (flags: KEYEVENTF_*).
    virtual void key(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) = 0;
    // mouse_event (flags: MOUSEEVENTF_*; absolute coordinates 0..65535 over the primary screen).
    virtual void mouse(std::uint32_t flags, int dx, int dy, int data) = 0;
    // SendMessage of WM_KEYDOWN / WM_KEYUP to a window.
    virtual void keyMessage(WindowId window, std::uint32_t message, std::uint32_t wParam,
                            std::uint32_t lParam) = 0;
    // Sends what was queued; the timer thread calls it once per tick.
    virtual void flush() {}
};

// Keys through XTest by virtual key (keysym of the virtual key, the extended Enter as the
// numeric-pad Enter, keycode of the current keyboard map; a keysym missing from the map sends
// nothing), mouse through XTest (absolute coordinates span the default X screen), key messages
// as synthetic X key events. It opens its own display connection on first use, so the thread
// that uses it owns it, and sends nothing to the server until flush(); without a display every
// event is dropped.
std::unique_ptr<Synthesizer> createXTestSynthesizer();

// Key messages go to the window as synthetic KeyPress/KeyRelease events (they carry send_event);
// keys and mouse go through XTest as above.
std::unique_ptr<Synthesizer> createSendEventSynthesizer();

// Keys by scan code (or by virtual key without KEYEVENTF_SCANCODE) and mouse through a virtual
// keyboard and mice of the kernel's uinput. Key messages go out as with createSendEventSynthesizer.
class UinputSynthesizer : public Synthesizer {
public:
    // True when the uinput device could not be opened: keys then go through XTest with keycode =
    // evdev code + 8, and the mouse as with createXTestSynthesizer.
    virtual bool fellBack() const = 0;
};

std::unique_ptr<UinputSynthesizer> createUinputSynthesizer(
    const std::string& devicePath = "/dev/uinput");

}  // namespace platform::output
