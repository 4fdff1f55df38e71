/*
 * Installs a Qt message handler for the lifetime of an instance, appending each logged text to a
 * single static list, and puts the previous handler back when the instance is destroyed.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tank {

// Messages the program logs while it lives.
class TLogCapture {
public:
    // All instances share the function-local static list, and each new capture clears it.
    TLogCapture() : previous_(qInstallMessageHandler(&TLogCapture::handle)) { lines().clear(); }
    ~TLogCapture() { qInstallMessageHandler(previous_); }
    TLogCapture(const TLogCapture&) = delete;
    TLogCapture& operator=(const TLogCapture&) = delete;
    static QStringList& lines() {
        static QStringList captured;
        return captured;
    }

private:
    // The message type and context are ignored, and the message is not passed on to the previous
    // handler.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text) {
        lines() << text;
    }
    QtMessageHandler previous_;
};

}  // namespace tank
