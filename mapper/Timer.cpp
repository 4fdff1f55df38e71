// The timer thread sleeps to absolute deadlines on the monotonic clock. A tick that overruns
// makes the thread skip the periods it missed, but TickCount still counts them, so durations
// stay true to the clock.

#include "Timer.h"

std::recursive_mutex csTimer;
std::atomic<bool> TimerDisabled{true};
bool TargetWindowChanged = false;
bool OwnWindowActive = false;
TWindowMirror WindowMirror;
