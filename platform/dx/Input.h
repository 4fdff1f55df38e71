#pragma once
// Per-player input: the keyboard state by physical key, so numeric-pad keys keep their codes
// whatever NumLock says and left and right modifiers stay apart, plus an optional SDL2
// joystick whose axes count as directions beyond half deflection and whose first two buttons
// are the fire states.

#include <array>
#include <bitset>
#include <cstdint>

class QKeyEvent;
struct _SDL_Joystick;

namespace platform::dx {

enum TDXInputState { isUp, isDown, isLeft, isRight, isButton1, isButton2, StateCount };
using TDXInputStates = std::bitset<StateCount>;

// The virtual key of a key event: by its physical key, or by its Qt key when it carries no
// native code (synthesised events). 0 when the key has no code.
std::uint8_t VirtualKeyOf(const QKeyEvent& event);

// The keys held down, by Windows virtual key, fed by the game window's key events.
class TKeyboardState {
public:
    // Auto-repeat is ignored; a key without a known code is left alone. True when it counted.
    bool KeyEvent(const QKeyEvent& event);
    void SetKey(std::uint8_t vk, bool down) { keys_[vk] = down; }
    bool Key(std::uint8_t vk) const { return keys_[vk]; }
    // When the application loses the focus no key stays held.
    void Clear() { keys_.reset(); }

private:
    std::bitset<256> keys_;
};

// The one keyboard state every TDXInput reads.
TKeyboardState& Keyboard();

class TDXInput {
public:
    static constexpr int KeysPerState = 3;

    TDXInput() = default;
    ~TDXInput();
    TDXInput(const TDXInput&) = delete;
    TDXInput& operator=(const TDXInput&) = delete;

    TDXInputStates States;
    // Virtual keys bound to each state; 0 is no key.
    std::array<std::array<std::uint8_t, KeysPerState>, StateCount> KeyAssigns{};
    bool KeyboardEnabled = true;
    bool UseDirectInput = true;
    bool ActiveOnly = true;  // no input while another application has the focus

    struct TJoystick {
        bool Enabled = false;
        int ID = 1;  // the first joystick is 1
        int RangeX = 1000;
        int RangeY = 1000;
        int DeadZoneX = 50;
        int DeadZoneY = 50;
    } Joystick;

    // Reads the keyboard state and, when enabled, the joystick into States (nothing while the
    // application is inactive and ActiveOnly is set).
    void Update();

private:
    void updateJoystick();
    void closeJoystick();

    _SDL_Joystick* joystick_ = nullptr;
    int openedId_ = 0;
    bool sdlStarted_ = false;
};

}  // namespace platform::dx
