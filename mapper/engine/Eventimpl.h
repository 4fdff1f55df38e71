#pragma once
// Output back-ends: everything the mapper sends to the system passes through one of them. The
// profile's key sending mode chooses the back-end; the four differ only in how a key event
// reaches the system and share the mouse events.

#include "platform/output/Output.h"

#include <cstdint>

class AbstractEvent {
public:
    // Key flags: 1 extended key, 2 key up.
    static constexpr int FlagExtended = 1;
    static constexpr int FlagKeyUp = 2;

    virtual ~AbstractEvent() = default;

    virtual void KeyEvent(std::uint8_t virtualKey, std::uint8_t scanCode, int flags) = 0;
    // x, y from 0 to 65535 across the primary screen.
    virtual void MouseMoveAbsolute(int x, int y);
    virtual void MouseMove(int dx, int dy);
    virtual void MouseWheel(int delta);
    virtual void MouseHWheel(int delta);
    // Down wins over up; non-zero button arguments are the buttons involved.
    virtual void MouseButtons(bool down, bool up, int left, int middle, int right, int x1, int x2);

    // Where the events go; the program sets the real one at start, tests a recorder. Without
    // one nothing is sent.
    void SetSynthesizer(platform::output::Synthesizer* synthesizer) { synthesizer_ = synthesizer; }
    platform::output::Synthesizer* GetSynthesizer() const { return synthesizer_; }

protected:
    platform::output::Synthesizer* synthesizer_ = nullptr;
};

// KeySendMode 0.
class SendEventEventImpl final : public AbstractEvent {
public:
    void KeyEvent(std::uint8_t virtualKey, std::uint8_t scanCode, int flags) override;
};

// KeySendMode 1.
class SendInputVKEventImpl final : public AbstractEvent {
public:
    void KeyEvent(std::uint8_t virtualKey, std::uint8_t scanCode, int flags) override;
};

// KeySendMode 2: the key is identified by its scan code.
class SendInputSCEventImpl final : public AbstractEvent {
public:
    void KeyEvent(std::uint8_t virtualKey, std::uint8_t scanCode, int flags) override;
};

// KeySendMode 3: key messages to the window last seen in front; the extended flag is dropped.
class SendMessageEventImpl final : public AbstractEvent {
public:
    void KeyEvent(std::uint8_t virtualKey, std::uint8_t scanCode, int flags) override;
};

AbstractEvent* GetSendEventEventImpl();
AbstractEvent* GetSendInputVKEventImpl();
AbstractEvent* GetSendInputSCEventImpl();
AbstractEvent* GetSendMessageEventImpl();
// The back-end of a key sending mode 0 to 3; null for any other value.
AbstractEvent* GetEventImplForMode(int keySendMode);

// The back-end in use; the engine sets it at the start of every tick. Until then mode 0's.
extern AbstractEvent* CurrentEvent;

// The foreground window seen by the last tick that ran (0 none); the timer sets it.
extern platform::output::WindowId LastForegroundWindow;
