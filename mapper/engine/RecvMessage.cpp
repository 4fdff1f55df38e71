/*
 * Holds remote button states for one joystick mapping. PressButton and ReleaseButton set atomic
 * flags for n from 0 to MaxJoysticks-1 at SlotButton1 + n, IsButtonPressed reads them, and
 * out-of-range n is ignored. SetTarget pauses the timer, has the current profile force-release
 * everything the old target mapping holds, clears all flags and only then switches the target.
 */
#include "RecvMessage.h"

#include "ConfigFile.h"
#include "Engine.h"
#include "Timer.h"

TRecvMessage* RecvMessage = nullptr;

namespace {

bool IsRemoteButton(int n) {
    return n >= 0 && n < MaxJoysticks;
}

}  // namespace

TRecvMessage::TRecvMessage() {
    ClearButtons();
}

void TRecvMessage::SetTarget(int joystick) {
    // Only the old target's output is let go.
    const TTimerPause pause(TTimerPause::Output::Keep);
    const int old = TargetConfig.load();
    TEngineHost* host = GetEngineHost();
    TConfigFile* profile = host ? host->CurrentProfile() : nullptr;
    // Release must come before ClearButtons and the switch, so nothing the old target held is left
    // down. It is skipped when there is no host, no profile or no valid old target.
    if (old >= 0 && old < MaxJoysticks && profile) profile->Joysticks[old].ForceReleaseAll();
    ClearButtons();
    TargetConfig = joystick;
}

void TRecvMessage::SetReservedJoystick(int joystick) {
    ReservedJoystick = joystick;
}

void TRecvMessage::PressButton(int n) {
    if (IsRemoteButton(n)) ButtonStates[SlotButton1 + n] = 1;
}

void TRecvMessage::ReleaseButton(int n) {
    if (IsRemoteButton(n)) ButtonStates[SlotButton1 + n] = 0;
}

void TRecvMessage::ClearButtons() {
    for (auto& state : ButtonStates) state = 0;
}

bool TRecvMessage::IsButtonPressed(int n) const {
    return IsRemoteButton(n) && ButtonStates[SlotButton1 + n].load(std::memory_order_relaxed);
}
