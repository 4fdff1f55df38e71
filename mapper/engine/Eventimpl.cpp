/*
 * Turns the engine's key and mouse requests into calls on a platform output synthesizer. The
 * shared base builds mouse flags and data, and each of the four key back-ends passes a key
 * differently: as given, with the scan-code flag added, or as a key-down or key-up message to the
 * window last seen in front. Each back-end is a single function-local static handed out by its
 * getter, so the synthesizer must be set on every instance that will be used. CurrentEvent starts
 * on mode 0's back-end, and GetEventImplForMode maps a profile's mode number to one of the four.
 */
#include "Eventimpl.h"

namespace out = platform::output;

// The getter builds its instance on first call, so the instance exists even if this global is
// initialised before other globals in the program.
AbstractEvent* CurrentEvent = GetSendEventEventImpl();
out::WindowId LastForegroundWindow = 0;

void AbstractEvent::MouseMoveAbsolute(int x, int y) {
    if (synthesizer_)
        synthesizer_->mouse(out::MOUSEEVENTF_ABSOLUTE | out::MOUSEEVENTF_MOVE, x, y, 0);
}

void AbstractEvent::MouseMove(int dx, int dy) {
    if (synthesizer_) synthesizer_->mouse(out::MOUSEEVENTF_MOVE, dx, dy, 0);
}

void AbstractEvent::MouseWheel(int delta) {
    if (synthesizer_) synthesizer_->mouse(out::MOUSEEVENTF_WHEEL, 0, 0, delta);
}

void AbstractEvent::MouseHWheel(int delta) {
    if (synthesizer_) synthesizer_->mouse(out::MOUSEEVENTF_HWHEEL, 0, 0, delta);
}

void AbstractEvent::MouseButtons(bool down, bool up, int left, int middle, int right, int x1,
                                 int x2) {
    // Flags stay zero when neither down nor up is asked or no button argument is set, and then
    // nothing is sent.
    std::uint32_t flags = 0;
    // Down is tested first, so a call with both set presses. Example: down with left and x2 gives
    // LEFTDOWN and XDOWN together, and data carries XBUTTON2.
    if (down) {
        if (left) flags |= out::MOUSEEVENTF_LEFTDOWN;
        if (middle) flags |= out::MOUSEEVENTF_MIDDLEDOWN;
        if (right) flags |= out::MOUSEEVENTF_RIGHTDOWN;
        // Both extra buttons share one down flag and one up flag; the data word below tells which
        // of them are meant.
        if (x1 || x2) flags |= out::MOUSEEVENTF_XDOWN;
    } else if (up) {
        if (left) flags |= out::MOUSEEVENTF_LEFTUP;
        if (middle) flags |= out::MOUSEEVENTF_MIDDLEUP;
        if (right) flags |= out::MOUSEEVENTF_RIGHTUP;
        if (x1 || x2) flags |= out::MOUSEEVENTF_XUP;
    }
    if (flags == 0 || !synthesizer_) return;
    // Data is built from the X button arguments alone, so it is zero when only left, middle or
    // right are involved.
    const int data = (x1 ? out::XBUTTON1 : 0) | (x2 ? out::XBUTTON2 : 0);
    synthesizer_->mouse(flags, 0, 0, data);
}

void SendEventEventImpl::KeyEvent(std::uint8_t virtualKey, std::uint8_t scanCode, int flags) {
    if (synthesizer_) synthesizer_->key(virtualKey, scanCode, static_cast<std::uint32_t>(flags));
}

// Passes the same arguments as mode 0; the two back-ends differ only in type.
void SendInputVKEventImpl::KeyEvent(std::uint8_t virtualKey, std::uint8_t scanCode, int flags) {
    if (synthesizer_) synthesizer_->key(virtualKey, scanCode, static_cast<std::uint32_t>(flags));
}

void SendInputSCEventImpl::KeyEvent(std::uint8_t virtualKey, std::uint8_t scanCode, int flags) {
    if (synthesizer_) {
        // Adds the scan-code flag to whatever flags the caller gave, extended and key-up included.
        synthesizer_->key(virtualKey, scanCode,
                          static_cast<std::uint32_t>(flags) | out::KEYEVENTF_SCANCODE);
    }
}

void SendMessageEventImpl::KeyEvent(std::uint8_t virtualKey, std::uint8_t scanCode, int flags) {
    // With no window seen in front yet, the message goes nowhere.
    if (!synthesizer_ || LastForegroundWindow == 0) return;
    // Only the key-up bit of flags is used; the extended bit never reaches the message.
    const bool up = (flags & FlagKeyUp) != 0;
    // The scan code is shifted into bits 16 and up, above a base value that differs between key
    // down and key up.
    const std::uint32_t lParam = (up ? 0xC0000001u : 1u) + (std::uint32_t{scanCode} << 16);
    synthesizer_->keyMessage(LastForegroundWindow, up ? out::WM_KEYUP : out::WM_KEYDOWN, virtualKey,
                             lParam);
}

AbstractEvent* GetSendEventEventImpl() {
    // One instance per mode for the program's lifetime; switching modes hands out the same objects
    // again with whatever synthesizer each was given.
    static SendEventEventImpl instance;
    return &instance;
}

AbstractEvent* GetSendInputVKEventImpl() {
    static SendInputVKEventImpl instance;
    return &instance;
}

AbstractEvent* GetSendInputSCEventImpl() {
    static SendInputSCEventImpl instance;
    return &instance;
}

AbstractEvent* GetSendMessageEventImpl() {
    static SendMessageEventImpl instance;
    return &instance;
}

// Mode numbers follow the order of the four getters above. Callers must handle the null returned
// for other values.
AbstractEvent* GetEventImplForMode(int keySendMode) {
    switch (keySendMode) {
        case 0:
            return GetSendEventEventImpl();
        case 1:
            return GetSendInputVKEventImpl();
        case 2:
            return GetSendInputSCEventImpl();
        case 3:
            return GetSendMessageEventImpl();
        default:
            return nullptr;
    }
}
