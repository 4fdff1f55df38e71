/*
 * Acts as a minimal system tray on an X connection of its own. The constructor makes a small
 * override-redirect panel at the bottom right of the screen, takes the tray selection for the
 * screen, announces it through a MANAGER message, and waits for one server round trip. Only then
 * does it start the thread that runs Serve. Serve reads events until the stop pipe is written;
 * each dock request goes to Dock, which moves the icon into the next panel slot. Both threads use
 * connection_, so the destructor stops and joins the thread before it disconnects.
 */
#include "TrayHost.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

namespace testsupport {

namespace {

// The panel is kIconSize by kIconSize times kSlots, here 96 by 24 pixels.
constexpr int kIconSize = 24;
constexpr int kSlots = 4;
// The tray's request to dock, and the embedder's notice to the icon.
constexpr std::uint32_t kRequestDock = 0;
// In the dock request and in the embedded notice, this value travels in the second data word.
constexpr std::uint32_t kEmbeddedNotify = 0;

// Errors are not collected, so a failed request yields XCB_ATOM_NONE. The reply is malloc'd by xcb
// and freed through the unique_ptr.
xcb_atom_t InternAtom(xcb_connection_t* connection, const std::string& name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
            nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Sends a format-32 client message carrying five words: to is the window that receives it, and
// window is the window named inside the event.
void SendMessage(xcb_connection_t* connection, xcb_window_t to, xcb_window_t window,
                 xcb_atom_t type, std::uint32_t mask, const std::uint32_t (&data)[5]) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    for (int i = 0; i < 5; ++i) message.data.data32[i] = data[i];
    xcb_send_event(connection, 0, to, mask, reinterpret_cast<const char*>(&message));
}

}  // namespace

// If the connection or the pipe fails, connection_ stays null, so Holds() is false and the
// destructor does nothing.
TTrayHost::TTrayHost() {
    int screenNumber = 0;
    xcb_connection_t* const connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection) != 0 || ::pipe2(stop_, O_CLOEXEC) != 0) {
        xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Walks to the screen that xcb_connect chose from the display name.
    for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
    const xcb_screen_t& screen = *screens.data;

    panel_ = xcb_generate_id(connection);
    // Values must follow the order of the mask bits: background pixel first, then
    // override-redirect. Override-redirect keeps a window manager from moving or framing the
    // panel.
    const std::uint32_t attributes[] = {screen.black_pixel, 1};
    // With a 1920 by 1080 screen, the panel sits at (1824, 1056).
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, panel_, screen.root,
                      static_cast<std::int16_t>(screen.width_in_pixels - kIconSize * kSlots),
                      static_cast<std::int16_t>(screen.height_in_pixels - kIconSize),
                      kIconSize * kSlots, kIconSize, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen.root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, attributes);
    xcb_map_window(connection, panel_);
    opcode_ = InternAtom(connection, "_NET_SYSTEM_TRAY_OPCODE");
    xembed_ = InternAtom(connection, "_XEMBED");
    const xcb_atom_t selection =
        InternAtom(connection, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    // For screen 0, the selection is _NET_SYSTEM_TRAY_S0.
    xcb_set_selection_owner(connection, panel_, selection, XCB_CURRENT_TIME);
    // Programs that wait for a tray hear of this one.
    SendMessage(connection, screen.root, screen.root, InternAtom(connection, "MANAGER"),
                XCB_EVENT_MASK_STRUCTURE_NOTIFY, {XCB_CURRENT_TIME, selection, panel_, 0, 0});
    // Held once the server has answered after all of it.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    // Started last, so Serve only ever reads atoms and a panel that already exist.
    server_ = std::thread([this] { Serve(); });
}

TTrayHost::~TTrayHost() {
    if (connection_ == nullptr) return;
    const char stop = 1;
    // A single byte makes poll return on the stop pipe.
    [[maybe_unused]] const ssize_t written = ::write(stop_[1], &stop, 1);
    // The thread is joined before the pipe is closed or the connection is freed, because Serve
    // uses both.
    server_.join();
    ::close(stop_[0]);
    ::close(stop_[1]);
    xcb_disconnect(connection_);
}

void TTrayHost::Serve() {
    pollfd watched[] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {stop_[0], POLLIN, 0}};
    for (;;) {
        // Events that xcb has already read into its queue do not make the socket readable, so the
        // queue is emptied before each poll.
        while (xcb_generic_event_t* const event = xcb_poll_for_event(connection_)) {
            // Masking 0x80 clears the flag of events sent by another client, and dock requests
            // arrive that way.
            if ((event->response_type & ~0x80) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                // In a dock request, the third word carries the icon window.
                if (message->type == opcode_ && message->data.data32[1] == kRequestDock) {
                    Dock(message->data.data32[2]);
                }
            }
            std::free(event);
        }
        // Sends the requests that Dock queued, since nothing else flushes this connection.
        xcb_flush(connection_);
        if (xcb_connection_has_error(connection_) != 0) return;
        // A poll interrupted by a signal is retried; any other poll failure ends the thread.
        if (::poll(watched, 2, -1) < 0 && errno != EINTR) return;
        if (watched[1].revents != 0) return;
    }
}

// Runs only on the server thread, which is the only place docked_ changes.
void TTrayHost::Dock(std::uint32_t icon) {
    // Kept by the server when this connection ends, rather than destroyed with the panel.
    xcb_change_save_set(connection_, XCB_SET_MODE_INSERT, icon);
    xcb_reparent_window(connection_, icon, panel_,
                        static_cast<std::int16_t>(kIconSize * (docked_++ % kSlots)), 0);
    const std::uint32_t size[] = {kIconSize, kIconSize};
    xcb_configure_window(connection_, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         size);
    // The icon shows itself once told that it is embedded.
    SendMessage(connection_, icon, icon, xembed_, XCB_EVENT_MASK_NO_EVENT,
                {XCB_CURRENT_TIME, kEmbeddedNotify, 0, panel_, 0});
}

}  // namespace testsupport
