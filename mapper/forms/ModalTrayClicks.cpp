#include "ModalTrayClicks.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyleHints>
#include <QWidget>

#include <xcb/xcb.h>
// The X Input extension's wire events: the toolkit's X11 platform takes the pointer's presses
// from them where the server has the extension.
#include <X11/extensions/XI2.h>
#include <X11/extensions/XI2proto.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using TPress = TModalTrayClicks::TPress;

std::uint8_t InputExtensionOpcode() {
    auto* const x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Other platforms may offer the interface without an X connection.
    xcb_connection_t* const connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) return 0;
    constexpr char kName[] = "XInputExtension";
    const std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> reply(
        xcb_query_extension_reply(
            connection, xcb_query_extension(connection, std::strlen(kName), kName), nullptr),
        &std::free);
    return reply && reply->present ? reply->major_opcode : 0;
}

std::optional<TPress> InputExtensionPress(const xcb_ge_generic_event_t& event) {
    // The connection library puts a sequence number of its own after the first 32 bytes of an
    // extension's event; the rest of the wire event follows it.
    constexpr std::size_t kHead = 32;
    if (kHead + 4 * std::size_t{event.length} < sizeof(xXIDeviceEvent)) return std::nullopt;
    xXIDeviceEvent press;
    const auto* const bytes = reinterpret_cast<const char*>(&event);
    std::memcpy(&press, bytes, kHead);
    std::memcpy(reinterpret_cast<char*>(&press) + kHead, bytes + sizeof event,
                sizeof press - kHead);
    if (press.detail != 1) return std::nullopt;
    return TPress{press.event, press.time, QPoint(press.root_x >> 16, press.root_y >> 16)};
}

std::optional<TPress> LeftButtonPress(const xcb_generic_event_t& event, std::uint8_t inputOpcode) {
    const std::uint8_t type = event.response_type & ~0x80;
    if (type == XCB_BUTTON_PRESS) {
        const auto& press = reinterpret_cast<const xcb_button_press_event_t&>(event);
        if (press.detail != XCB_BUTTON_INDEX_1) return std::nullopt;
        return TPress{press.event, press.time, QPoint(press.root_x, press.root_y)};
    }
    if (type != XCB_GE_GENERIC || inputOpcode == 0) return std::nullopt;
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    if (generic.extension != inputOpcode || generic.event_type != XI_ButtonPress) {
        return std::nullopt;
    }
    return InputExtensionPress(generic);
}

// The toolkit's own window for an icon in an XEmbed tray, known to its X11 platform by its name.
bool IsTrayIconWindow(xcb_window_t window) {
    const QWidget* const widget = QWidget::find(window);
    return widget != nullptr && widget->isWindow() &&
           widget->objectName() == QLatin1String("QSystemTrayIconSys");
}

}  // namespace

TModalTrayClicks::TModalTrayClicks(QObject* context, std::function<void()> click)
    : Context(context), Click(std::move(click)), InputOpcode(InputExtensionOpcode()) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool TModalTrayClicks::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const std::optional<TPress> press =
        LeftButtonPress(*static_cast<const xcb_generic_event_t*>(message), InputOpcode);
    // Without a modal dialog the toolkit delivers the click itself; an open menu takes every
    // click.
    if (!press || QApplication::activeModalWidget() == nullptr ||
        QApplication::activePopupWidget() != nullptr || !IsTrayIconWindow(press->window)) {
        return false;
    }
    if (Counts(*press) && Context) QMetaObject::invokeMethod(Context, Click, Qt::QueuedConnection);
    return true;
}

bool TModalTrayClicks::Counts(const TPress& press) {
    // The extension reports each press twice: for the pointer and for the device behind it.
    if (LastPress && LastPress->time == press.time && LastPress->at == press.at) return false;
    LastPress = press;
    const QStyleHints& hints = *QGuiApplication::styleHints();
    const int distance = hints.mouseDoubleClickDistance();
    const bool secondOfDouble =
        LastClick &&
        press.time - LastClick->time < std::uint32_t(hints.mouseDoubleClickInterval()) &&
        std::abs(press.at.x() - LastClick->at.x()) <= distance &&
        std::abs(press.at.y() - LastClick->at.y()) <= distance;
    LastClick = secondOfDouble ? std::nullopt : std::optional<TPress>(press);
    return !secondOfDouble;
}
