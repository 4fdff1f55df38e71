#pragma once
// The one application object of a test program that drives windows, made by the first test that
// needs it and kept for the rest of the run.

#include <QApplication>

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "marvokin_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}
