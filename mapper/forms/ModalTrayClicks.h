#pragma once
// Left clicks on the tray icon while a modal dialog is open. In an XEmbed tray the icon is a
// window of the program, and the toolkit drops the input of every window that a modal dialog
// blocks, the icon's with the rest; yet the tray is how a user without a taskbar gets the
// program back. So those clicks are taken from the X events before the toolkit drops them.

#include <QAbstractNativeEventFilter>
#include <QPoint>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>

class TModalTrayClicks final : public QAbstractNativeEventFilter {
public:
    // A left button press on the tray icon's window, at a place on the screen.
    struct TPress {
        std::uint32_t window;
        std::uint32_t time;
        QPoint at;
    };

    // click runs on context's thread once the event is over, once for each click on the icon
    // that a modal dialog blocks. Installs itself on the application; goes from it when it goes.
    TModalTrayClicks(QObject* context, std::function<void()> click);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    // Whether a press on the icon is a click of its own, as the toolkit counts them when nothing
    // blocks the icon: the second press of a double click is none.
    bool Counts(const TPress& press);

private:
    QPointer<QObject> Context;
    std::function<void()> Click;
    // The X Input extension's events are told apart by its opcode; 0 without the extension.
    std::uint8_t InputOpcode = 0;
    std::optional<TPress> LastPress;
    // The click that a press may make a double click of.
    std::optional<TPress> LastClick;
};
