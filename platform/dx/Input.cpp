/*
 * Turns Qt key events into Windows virtual-key codes held in one shared keyboard state. Each
 * TDXInput's Update turns that state, and optionally an SDL joystick, into the per-player bits in
 * States. States is cleared at the start of every Update, so it holds only what is down at that
 * call. The joystick subsystem starts on the first Update with the joystick enabled and stops in
 * the destructor.
 */
#include "platform/dx/Input.h"

#include "platform/keys/Keys.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <SDL.h>

namespace platform::dx {

namespace {
// X keycodes are evdev codes shifted by the X server's minimum keycode.
constexpr quint32 kXKeycodeOffset = 8;
// Half of SDL's signed 16-bit axis range; a direction counts only beyond it.
constexpr int kHalfDeflection = 16384;
}  // namespace

std::uint8_t VirtualKeyOf(const QKeyEvent& event) {
    const keys::KeyInfo* key = nullptr;
    const quint32 native = event.nativeScanCode();
    // A code of 8 or less cannot be an X keycode. The upper bound keeps the evdev code inside 16
    // bits; for example, X keycode 38 becomes evdev 30.
    if (native > kXKeycodeOffset && native - kXKeycodeOffset <= 0xFFFF) {
        key = keys::byEvdev(std::uint16_t(native - kXKeycodeOffset));
    } else {
        // Synthesised events carry no native code (Qt Test); go by the Qt key.
        key = keys::byQtKey(event.key(), event.modifiers() & Qt::KeypadModifier);
    }
    return key ? key->vk : 0;
}

bool TKeyboardState::KeyEvent(const QKeyEvent& event) {
    // Auto-repeat events are skipped; a held key reports repeated release/press pairs, and
    // skipping them keeps it down.
    if (event.isAutoRepeat()) return false;
    const std::uint8_t vk = VirtualKeyOf(event);
    if (vk == 0) return false;
    keys_[vk] = event.type() == QEvent::KeyPress;
    return true;
}

TKeyboardState& Keyboard() {
    static TKeyboardState state;
    return state;
}

TDXInput::~TDXInput() {
    closeJoystick();
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void TDXInput::Update() {
    States.reset();
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (ActiveOnly && app && app->applicationState() != Qt::ApplicationActive) return;
    if (KeyboardEnabled) {
        const TKeyboardState& keyboard = Keyboard();
        for (int state = 0; state < StateCount; ++state) {
            for (const std::uint8_t vk : KeyAssigns[std::size_t(state)]) {
                // Any of the bound keys sets the state; slots holding 0 are skipped.
                if (vk != 0 && keyboard.Key(vk)) States.set(std::size_t(state));
            }
        }
    }
    if (Joystick.Enabled) {
        updateJoystick();
    } else {
        // Disabling closes the device, so enabling it again opens it afresh.
        closeJoystick();
    }
}

void TDXInput::closeJoystick() {
    if (joystick_) SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    openedId_ = 0;
}

void TDXInput::updateJoystick() {
    if (!sdlStarted_) {
        // Joystick events are still read while another window has the focus, and SDL leaves the
        // process's signal handling alone. When init fails, the next Update tries again.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return;
        sdlStarted_ = true;
    }
    SDL_JoystickUpdate();
    // The device is reopened when the chosen ID changed or the device was unplugged.
    if (joystick_ && (openedId_ != Joystick.ID || !SDL_JoystickGetAttached(joystick_))) {
        closeJoystick();
    }
    if (!joystick_) {
        if (Joystick.ID < 1 || Joystick.ID > SDL_NumJoysticks()) return;
        // SDL numbers devices from 0, Joystick.ID from 1.
        joystick_ = SDL_JoystickOpen(Joystick.ID - 1);
        if (!joystick_) return;
        openedId_ = Joystick.ID;
        // Polling once more lets the first read below see the new device's values.
        SDL_JoystickUpdate();
    }
    // An axis the device lacks counts as centred.
    const int x = SDL_JoystickNumAxes(joystick_) > 0 ? SDL_JoystickGetAxis(joystick_, 0) : 0;
    const int y = SDL_JoystickNumAxes(joystick_) > 1 ? SDL_JoystickGetAxis(joystick_, 1) : 0;
    if (x < -kHalfDeflection) States.set(isLeft);
    if (x > kHalfDeflection) States.set(isRight);
    if (y < -kHalfDeflection) States.set(isUp);
    if (y > kHalfDeflection) States.set(isDown);
    if (SDL_JoystickGetButton(joystick_, 0)) States.set(isButton1);
    if (SDL_JoystickGetButton(joystick_, 1)) States.set(isButton2);
}

}  // namespace platform::dx
