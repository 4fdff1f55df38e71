/*
 * Answers the foreground, title, process and keyboard questions over a private xcb connection kept
 * in Impl; every public call takes the mutex and answers "none" when the connection did not open.
 * Impl interns its atoms once at construction. The foreground answer is cached and read again only
 * after a property notice on the root window marks _NET_ACTIVE_WINDOW or _NET_SUPPORTED as
 * changed; the root is watched from the first ask on. Events drained from the connection also feed
 * the keymap, so key lookups follow the current map. Process ids come from _NET_WM_PID up the
 * window tree, else from the X-Resource extension; executables come from /proc.
 */
#include "platform/desktop/DisplayQuery.h"

#include "platform/xcb/EventWatch.h"
#include "platform/xcb/Keymap.h"
#include "platform/xcb/Reply.h"

#include <QFile>

#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform::desktop {

namespace {

using xcb::Reply;

// Indexes both kAtomNames and Impl::atoms; AtomCount must stay last because it sizes both arrays.
enum AtomIndex {
    NetActiveWindow,
    NetWmName,
    Utf8String,
    NetWmPid,
    NetWmWindowType,
    NetWmWindowTypeDesktop,
    NetSupported,
    AtomCount
};

// Must list the names in the order of AtomIndex.
constexpr std::array<const char*, AtomCount> kAtomNames = {
    "_NET_ACTIVE_WINDOW", "_NET_WM_NAME",        "UTF8_STRING",
    "_NET_WM_PID",        "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_SUPPORTED"};

// Keysyms that are characters: Latin-1 directly, everything else in the Unicode block.
char32_t keysymToChar(xcb_keysym_t keysym) {
    // Latin-1 keysyms equal their code points: keysym 0x41 gives U+0041 'A'.
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) return keysym;
    // Unicode keysyms are 0x01000000 plus the code point: 0x010020AC gives U+20AC.
    if ((keysym & 0xFF000000) == 0x01000000) return keysym & 0x00FFFFFF;
    // Function keys, modifiers and other non-character keysyms give 0.
    return 0;
}

}  // namespace

struct DisplayQuery::Impl {
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;
    std::array<xcb_atom_t, AtomCount> atoms{};

    bool watchSelected = false;
    // Starts stale, so the first foreground ask reads _NET_SUPPORTED.
    bool managerStale = true;
    bool managerTracksActive = false;  // the window manager keeps _NET_ACTIVE_WINDOW
    bool watchingActive = false;
    // Together with watchingActive false, this makes the first ask read the property.
    bool activeStale = true;
    xcb_window_t active = 0;

    xcb::Keymap keymap;
    // Asking for the window in front, every tick, reads the socket only when something arrived.
    std::unique_ptr<xcb::EventWatch> events;

    explicit Impl(const char* displayName) {
        int screenNumber = 0;
        // xcb_connect returns a connection object even when it fails, so failure is tested with
        // xcb_connection_has_error; screenNumber receives the screen named by the display.
        conn = xcb_connect(displayName, &screenNumber);
        if (xcb_connection_has_error(conn)) return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
        // Walks to the chosen screen and stops early if the server has fewer screens.
        for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
        // Leaves root at 0, so open() reports the query closed.
        if (!it.rem) return;
        root = it.data->root;
        events = std::make_unique<xcb::EventWatch>(conn);
        std::array<xcb_intern_atom_cookie_t, AtomCount> cookies{};
        // All the requests go out before any reply is awaited, so the seven atoms cost one round
        // trip instead of seven.
        for (int i = 0; i < AtomCount; ++i) {
            cookies[i] = xcb_intern_atom(conn, 0, std::strlen(kAtomNames[i]), kAtomNames[i]);
        }
        for (int i = 0; i < AtomCount; ++i) {
            Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(conn, cookies[i], nullptr));
            // An atom that failed to intern stays NONE.
            atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        }
    }

    ~Impl() {
        // The event watch is built on the connection, so it is released before the connection is
        // closed.
        events.reset();
        if (conn) xcb_disconnect(conn);
    }

    bool open() const { return conn && !xcb_connection_has_error(conn) && root != 0; }

    // X-Resource 1.2 tells the process of a local client; asked once whether the server has it.
    std::optional<bool> resourceExtension;

    bool hasResourceExtension() {
        if (!resourceExtension) {
            const xcb_query_extension_reply_t* extension =
                xcb_get_extension_data(conn, &xcb_res_id);
            bool usable = extension && extension->present;
            if (usable) {
                Reply<xcb_res_query_version_reply_t> version(
                    xcb_res_query_version_reply(conn, xcb_res_query_version(conn, 1, 2), nullptr));
                // Needs 1.2 or later: a server at 1.1 fails the test, while 1.3 or 2.0 passes.
                usable = version && (version->server_major > 1 ||
                                     (version->server_major == 1 && version->server_minor >= 2));
            }
            resourceExtension = usable;
        }
        return *resourceExtension;
    }

    bool exists(xcb_window_t window) {
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(conn, xcb_get_window_attributes(conn, window), &error));
        // The error is only freed, so a missing window is told by the empty reply; std::free of a
        // null pointer does nothing.
        std::free(error);
        return attributes != nullptr;
    }

    // The process of the client that made the window; none for remote clients. The server
    // answers for whichever client now holds the window's id range, which after the window's
    // client left may be another one: only a window that still exists after the answer counts.
    std::optional<pid_t> clientProcess(xcb_window_t window) {
        if (!hasResourceExtension()) return std::nullopt;
        xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        Reply<xcb_res_query_client_ids_reply_t> reply(xcb_res_query_client_ids_reply(
            conn, xcb_res_query_client_ids(conn, 1, &spec), nullptr));
        // The existence check comes after the answer, as the comment above requires.
        if (!reply || !exists(window)) return std::nullopt;
        for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem;
             xcb_res_client_id_value_next(&it)) {
            // Only values that carry the local-client pid mask and hold exactly one 32-bit value
            // are read as a pid.
            if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) == 0 ||
                xcb_res_client_id_value_value_length(it.data) != 1) {
                continue;
            }
            const std::uint32_t pid = *xcb_res_client_id_value_value(it.data);
            // 0 and values above INT_MAX are skipped because they are no positive pid_t.
            if (pid > 0 && pid <= static_cast<std::uint32_t>(INT_MAX)) {
                return static_cast<pid_t>(pid);
            }
        }
        return std::nullopt;
    }

    void take(const xcb_generic_event_t& event) {
        keymap.take(event);
        // The high bit of response_type marks a sent event, so masking it lets a synthetic
        // property notice count too.
        if ((event.response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return;
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (notify.atom == atoms[NetActiveWindow]) activeStale = true;
        // A window manager that starts (or goes) after us changes its features.
        if (notify.atom == atoms[NetSupported]) {
            managerStale = true;
            activeStale = true;
        }
    }

    Reply<xcb_get_property_reply_t> property(xcb_window_t window, xcb_atom_t atom, xcb_atom_t type,
                                             std::uint32_t longs) {
        // Reads from offset 0 for at most longs 32-bit units, without deleting the property.
        const auto cookie = xcb_get_property(conn, 0, window, atom, type, 0, longs);
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(conn, cookie, &error));
        std::free(error);
        // A reply of type NONE means the property is absent, so it is emptied and callers need
        // only one test.
        if (reply && reply->type == XCB_ATOM_NONE) reply.reset();
        return reply;
    }

    std::optional<std::uint32_t> cardinal(xcb_window_t window, xcb_atom_t atom, xcb_atom_t type) {
        const auto reply = property(window, atom, type, 1);
        // Needs a 32-bit format and at least one full unit of 4 bytes.
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) {
            return std::nullopt;
        }
        return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    }

    // Active-window changes arrive as property events on the root, so a tick that sees none
    // costs no round trip.
    xcb_window_t foreground() {
        // Notices already received are handled first, so a change that came since the last tick
        // marks the cache stale before it is used.
        events->takeArrived([this](const xcb_generic_event_t& event) { take(event); });
        // The cache counts only while the manager's property is being watched; the input-focus
        // fallback is asked afresh on every tick.
        if (watchingActive && !activeStale) return active;
        // Selects property notices on the root once. Until this selection no notices arrive, which
        // is why watchingActive starts false.
        if (!watchSelected) {
            const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(conn, root, XCB_CW_EVENT_MASK, &mask);
            watchSelected = true;
        }
        if (managerStale) {
            managerStale = false;
            // Supports the active-window property only when _NET_SUPPORTED lists it; this is asked
            // again only after that list changes.
            managerTracksActive = supports(atoms[NetActiveWindow]);
        }
        // Cleared before the read, so a notice that arrives after the read marks the answer stale
        // again.
        activeStale = false;
        if (const auto value = cardinal(root, atoms[NetActiveWindow], XCB_ATOM_WINDOW)) {
            watchingActive = true;
            active = *value;
            return active;
        }
        // Such a window manager removes the property while no window is active.
        watchingActive = managerTracksActive;
        // With a manager that tracks the active window, 0 is cached as "none active" until the
        // next notice.
        active = 0;
        if (watchingActive) return 0;
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), &error));
        std::free(error);
        if (!focus || focus->focus == XCB_NONE) return 0;
        // PointerRoot focus is reported as the root window, which isDesktop treats as the desktop.
        if (focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT) return root;
        return focus->focus;
    }

    bool supports(xcb_atom_t feature) {
        // At most 1024 supported atoms are read; any beyond that are not searched.
        const auto reply = property(root, atoms[NetSupported], XCB_ATOM_ATOM, 1024);
        if (!reply || reply->format != 32) return false;
        const auto* list = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        // The value length counts 4-byte atoms when the format is 32.
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        return std::find(list, list + count, feature) != list + count;
    }

    xcb_window_t parentOf(xcb_window_t window) {
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(conn, xcb_query_tree(conn, window), &error));
        std::free(error);
        return tree ? tree->parent : XCB_NONE;
    }

    // As XKeysymToKeycode, then the keysym of that key's first level (XkbKeycodeToKeysym with
    // group 0, level 0).
    char32_t character(xcb_keysym_t keysym) {
        // Every pending event is handled first, so the keymap sees mapping changes before the
        // lookup.
        events->takeAll([this](const xcb_generic_event_t& event) { take(event); });
        const xcb_keycode_t keycode = keymap.keycodeOf(conn, keysym);
        return keycode == 0 ? 0 : keysymToChar(keymap.baseKeysym(conn, keycode));
    }

    xcb_keysym_t firstLevel(std::uint32_t keycode) {
        events->takeAll([this](const xcb_generic_event_t& event) { take(event); });
        // X keycodes are 8-bit, so larger codes give 0 without asking the keymap.
        return keycode > 0xFF ? 0 : keymap.baseKeysym(conn, static_cast<xcb_keycode_t>(keycode));
    }
};

DisplayQuery::DisplayQuery(const char* displayName) : impl_(std::make_unique<Impl>(displayName)) {}

DisplayQuery::~DisplayQuery() = default;

DisplayQuery& DisplayQuery::shared() {
    // A function-local static is built on the first call, and C++ makes that build thread-safe.
    static DisplayQuery query;
    return query;
}

bool DisplayQuery::isOpen() const {
    const std::lock_guard lock(mutex_);
    return impl_->open();
}

WindowId DisplayQuery::rootWindow() const {
    const std::lock_guard lock(mutex_);
    return impl_->open() ? impl_->root : 0;
}

WindowId DisplayQuery::foregroundWindow() {
    const std::lock_guard lock(mutex_);
    return impl_->open() ? impl_->foreground() : 0;
}

bool DisplayQuery::isDesktop(WindowId window) {
    const std::lock_guard lock(mutex_);
    // No window, the root window and a closed connection all count as the desktop.
    if (window == 0 || !impl_->open() || window == impl_->root) return true;
    // Up to 32 window-type atoms are read.
    const auto reply = impl_->property(window, impl_->atoms[NetWmWindowType], XCB_ATOM_ATOM, 32);
    if (!reply || reply->format != 32) return false;
    const auto* types = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(types, types + count, impl_->atoms[NetWmWindowTypeDesktop]) != types + count;
}

QString DisplayQuery::windowTitle(WindowId window, int maxChars) {
    const std::lock_guard lock(mutex_);
    if (window == 0 || !impl_->open() || maxChars <= 0) return {};
    // A character takes at most four bytes, that is one 32-bit unit of the property.
    const auto units = static_cast<std::uint32_t>(maxChars);
    QString title;
    if (const auto net =
            impl_->property(window, impl_->atoms[NetWmName], impl_->atoms[Utf8String], units)) {
        title = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(net.get())),
                                  xcb_get_property_value_length(net.get()));
    } else if (const auto old =
                   impl_->property(window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, units)) {
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(old.get()));
        const int length = xcb_get_property_value_length(old.get());
        // STRING is Latin-1 under ICCCM; any other type, for example COMPOUND_TEXT or UTF8_STRING,
        // is read as UTF-8.
        title = old->type == XCB_ATOM_STRING ? QString::fromLatin1(bytes, length)
                                             : QString::fromUtf8(bytes, length);
    }
    return title.left(maxChars);
}

std::optional<pid_t> DisplayQuery::windowProcessId(WindowId window) {
    const std::lock_guard lock(mutex_);
    if (!impl_->open()) return std::nullopt;
    // The input focus may rest on a child of the application's top-level window.
    auto current = static_cast<xcb_window_t>(window);
    // Walks up at most 32 levels and stops at the root or when the parent cannot be found.
    for (int depth = 0; depth < 32 && current != XCB_NONE && current != impl_->root; ++depth) {
        if (const auto pid = impl_->cardinal(current, impl_->atoms[NetWmPid], XCB_ATOM_CARDINAL)) {
            if (*pid > 0 && *pid <= static_cast<std::uint32_t>(INT_MAX)) {
                return static_cast<pid_t>(*pid);
            }
            // A pid property that is present but out of range ends the search; neither the
            // ancestors nor the X-Resource extension are asked then.
            return std::nullopt;
        }
        current = impl_->parentOf(current);
    }
    // Many older programs set no _NET_WM_PID: the X server knows which client made the window.
    return impl_->clientProcess(static_cast<xcb_window_t>(window));
}

char32_t DisplayQuery::keyCharacter(std::uint32_t keysym) {
    const std::lock_guard lock(mutex_);
    return impl_->open() ? impl_->character(keysym) : 0;
}

std::uint32_t DisplayQuery::baseKeysym(std::uint32_t keycode) {
    const std::lock_guard lock(mutex_);
    return impl_->open() ? impl_->firstLevel(keycode) : 0;
}

std::optional<QString> processImagePath(pid_t pid) {
    const QByteArray link = QByteArray("/proc/") + QByteArray::number(pid) + "/exe";
    std::array<char, PATH_MAX> buffer{};
    // readlink writes no terminating NUL, and a result that fills the whole buffer may be
    // truncated, so that case is refused below.
    const ssize_t length = readlink(link.constData(), buffer.data(), buffer.size());
    if (length < 0) return std::nullopt;
    if (static_cast<std::size_t>(length) >= buffer.size()) {
        // errno is set, as the declaration promises, because readlink itself reported no error.
        errno = ENAMETOOLONG;
        return std::nullopt;
    }
    // Decoded with the local file-name encoding, as Qt does for paths.
    return QFile::decodeName(QByteArray(buffer.data(), length));
}

}  // namespace platform::desktop
