#pragma once
// Window messages posted to a window of this program: a custom event that carries the message,
// so that it keeps its place among the window's other events.

#include "platform/desktop/MessageChannel.h"

#include <QCoreApplication>
#include <QEvent>

inline QEvent::Type MessageEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

class TMessageEvent : public QEvent {
public:
    explicit TMessageEvent(platform::desktop::WindowMessage message)
        : QEvent(MessageEventType()), Message(std::move(message)) {}
    platform::desktop::WindowMessage Message;
};

// From any thread.
inline void PostWindowMessage(QObject* receiver, platform::desktop::WindowMessage message) {
    QCoreApplication::postEvent(receiver, new TMessageEvent(std::move(message)));
}
