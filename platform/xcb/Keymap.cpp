/*
 * Keeps a copy of the core keyboard map and answers keysym-to-keycode and keycode-to-keysym
 * lookups from it. take marks the copy stale on a keyboard mapping change, and either lookup
 * reloads it first when it is stale. The table holds perKeycode_ keysyms per key, starting at
 * minKeycode_.
 */
#include "platform/xcb/Keymap.h"

#include "platform/xcb/Reply.h"

#include <cstddef>

namespace platform::xcb {

bool Keymap::take(const xcb_generic_event_t& event) {
    // The mask drops the bit that is set on events sent by another client.
    if ((event.response_type & 0x7F) != XCB_MAPPING_NOTIFY) return false;
    const auto& notify = reinterpret_cast<const xcb_mapping_notify_event_t&>(event);
    if (notify.request == XCB_MAPPING_POINTER) return false;
    stale_ = true;
    return true;
}

void Keymap::load(xcb_connection_t* connection) {
    stale_ = false;
    keysyms_.clear();
    perKeycode_ = 0;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    minKeycode_ = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_generic_error_t* error = nullptr;
    const Reply<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, minKeycode_, count), &error));
    std::free(error);
    // When the request fails the map stays empty, and lookups return 0 until the next change
    // notice.
    if (!map) return;
    const xcb_keysym_t* first = xcb_get_keyboard_mapping_keysyms(map.get());
    keysyms_.assign(first, first + xcb_get_keyboard_mapping_keysyms_length(map.get()));
    perKeycode_ = map->keysyms_per_keycode;
}

xcb_keycode_t Keymap::keycodeOf(xcb_connection_t* connection, xcb_keysym_t keysym) {
    if (stale_) load(connection);
    if (perKeycode_ == 0 || keysym == 0) return 0;
    const std::size_t keys = keysyms_.size() / perKeycode_;
    // Searches column by column. With two keysyms per key, min keycode 8 and table a, A, b, B,
    // asking for B finds key 1 in column 1 and returns 9.
    for (int column = 0; column < perKeycode_; ++column) {
        for (std::size_t key = 0; key < keys; ++key) {
            if (keysyms_[key * perKeycode_ + column] == keysym) {
                return static_cast<xcb_keycode_t>(minKeycode_ + key);
            }
        }
    }
    return 0;
}

xcb_keysym_t Keymap::baseKeysym(xcb_connection_t* connection, xcb_keycode_t keycode) {
    if (stale_) load(connection);
    if (perKeycode_ == 0 || keycode < minKeycode_) return 0;
    const std::size_t at = std::size_t(keycode - minKeycode_) * perKeycode_;
    return at < keysyms_.size() ? keysyms_[at] : 0;
}

}  // namespace platform::xcb
