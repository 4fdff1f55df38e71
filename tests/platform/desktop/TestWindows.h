/*
 * Holds one XCB connection to the default display and makes bare windows on its first screen,
 * keeping every id so the destructor destroys them before disconnecting. Setters look atoms up by
 * name and flush at once, and sync lets tests wait until the server has handled them.
 */
#pragma once
// Plain X windows with the properties window managers and applications set, for tests.

#include <xcb/xcb.h>

#include <cstring>
#include <string>
#include <vector>

class TestWindows {
public:
    TestWindows() : conn_(xcb_connect(nullptr, nullptr)) {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
    }
    ~TestWindows() {
        for (const xcb_window_t w : windows_) xcb_destroy_window(conn_, w);
        xcb_flush(conn_);
        xcb_disconnect(conn_);
    }
    TestWindows(const TestWindows&) = delete;
    TestWindows& operator=(const TestWindows&) = delete;

    bool ok() const { return !xcb_connection_has_error(conn_); }
    xcb_connection_t* conn() const { return conn_; }
    xcb_window_t root() const { return screen_->root; }

    // A parent of 0 means the root. The window is 200 by 100 at (10, 10) and stays unmapped until
    // map().
    xcb_window_t create(xcb_window_t parent = 0) {
        const xcb_window_t w = xcb_generate_id(conn_);
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, w, parent ? parent : screen_->root, 10, 10,
                          200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, 0,
                          nullptr);
        windows_.push_back(w);
        return w;
    }
    void map(xcb_window_t w) {
        xcb_map_window(conn_, w);
        xcb_flush(conn_);
    }
    // only_if_exists is 0, so an unknown name is created; a failed request gives XCB_ATOM_NONE.
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            conn_, xcb_intern_atom(conn_, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        free(reply);
        return a;
    }
    void setCardinal(xcb_window_t w, const char* property, std::uint32_t value) {
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, w, atom(property), XCB_ATOM_CARDINAL, 32,
                            1, &value);
        xcb_flush(conn_);
    }
    void setAtom(xcb_window_t w, const char* property, const char* value) {
        const xcb_atom_t a = atom(value);
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, w, atom(property), XCB_ATOM_ATOM, 32, 1,
                            &a);
        xcb_flush(conn_);
    }
    // The bytes go out unchanged in 8-bit format, so the caller picks the encoding to match the
    // type, e.g. Latin-1 for STRING.
    void setText(xcb_window_t w, const char* property, const char* type, const std::string& text) {
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, w, atom(property), atom(type), 8,
                            text.size(), text.data());
        xcb_flush(conn_);
    }
    // A missing window yields an error instead of a reply, so it reads as false.
    bool exists(xcb_window_t w) {
        xcb_generic_error_t* error = nullptr;
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, w), &error);
        const bool found = reply != nullptr;
        free(error);
        free(reply);
        return found;
    }
    // The input-focus request serves only as a round trip: its reply arrives after the server has
    // processed every earlier request.
    void sync() { free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)); }

private:
    xcb_connection_t* conn_;
    xcb_screen_t* screen_ = nullptr;
    std::vector<xcb_window_t> windows_;
};
