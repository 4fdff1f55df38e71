#pragma once
// A connection's view of the core keyboard map, fetched with one round trip when first needed
// and again after the server announced a change.

#include <xcb/xcb.h>

#include <vector>

namespace platform::xcb {

class Keymap {
public:
    // Takes in an event of the connection: a changed keyboard map is fetched anew when next
    // needed. True when the event announced such a change.
    bool take(const xcb_generic_event_t& event);
    // The keycode carrying the keysym, as XKeysymToKeycode finds it: the first key in the first
    // column that has it. 0 when no key carries it.
    xcb_keycode_t keycodeOf(xcb_connection_t* connection, xcb_keysym_t keysym);
    // The keysym on the first level of the key (what it reads without Shift); 0 none.
    xcb_keysym_t baseKeysym(xcb_connection_t* connection, xcb_keycode_t keycode);

private:
    void load(xcb_connection_t* connection);

    bool stale_ = true;
    xcb_keycode_t minKeycode_ = 0;
    int perKeycode_ = 0;
    std::vector<xcb_keysym_t> keysyms_;
};

}  // namespace platform::xcb
