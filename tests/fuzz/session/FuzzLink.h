#pragma once
// What the session fuzzers and their seed writer share: a link whose far end is the fuzzer, so
// that what the session writes goes nowhere, the Qt application its timers need, and the
// application the hosting session runs.
#include <QCoreApplication>

#include "platform/dx/Play.h"

inline void EnsureApplication() {
    static int argc = 1;
    static char name[] = "fuzz_session";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

inline QByteArray FuzzSessionId() {
    return QByteArrayLiteral("fuzz-session-id!");
}

class FuzzLink : public platform::dx::TLink {
public:
    void Write(const QByteArray&) override {}
    void Close() override {}
};
