#pragma once
// What happens in a running game that others follow: a screen state entered, the maps emptied or
// filled with a whole new field, the stage's look or curtain changed. The screen states and the
// stage tell it; a network host's session turns it into messages for its clients.

#include <vector>

namespace tank {

class TGameEvents {
public:
    virtual ~TGameEvents() = default;
    virtual void StateEntered(int /*state*/) {}
    // Both maps were emptied (a screen reset, the tally).
    virtual void MapsReset() {}
    // Both maps hold a whole new field (the attract stage, a stage).
    virtual void MapsLoaded() {}
    // The stage's back colour, flags or background picture changed.
    virtual void StageLookChanged() {}
    virtual void CurtainChanged() {}
};

// The observers of one teller, told in the order they were added; not owned.
class TGameObservers {
public:
    void Add(TGameEvents* observer) { list_.push_back(observer); }
    void Remove(TGameEvents* observer) { std::erase(list_, observer); }

    template <typename... Args, typename... Values>
    void Tell(void (TGameEvents::*event)(Args...), Values... values) const {
        for (TGameEvents* observer : list_) (observer->*event)(values...);
    }

private:
    std::vector<TGameEvents*> list_;
};

}  // namespace tank
