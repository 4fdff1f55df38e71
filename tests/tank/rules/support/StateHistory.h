#pragma once
// The screen states a test saw entered, oldest first.

#include "tank/game/loop/GameEvents.h"

#include <deque>

namespace tank::testing {

class TStateHistory : public TGameEvents {
public:
    void StateEntered(int state) override { States.push_back(state); }
    std::deque<int> States;
};

}  // namespace tank::testing
