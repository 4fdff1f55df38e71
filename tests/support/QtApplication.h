#pragma once
// The one application object of a test program that drives windows, made by the first test that
// needs it and ended by gtest after the last one. A function-local static application would end
// after Qt's own static objects, when its font caches can no longer be found and freed: every
// run would then report them as leaks.

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

class TApplicationEnvironment final : public ::testing::Environment {
public:
    QApplication& App() {
        if (!app_) app_ = std::make_unique<QApplication>(argc_, argv_);
        return *app_;
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[14] = "marvokin_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

// Registered before main runs, so it is among the environments gtest tears down.
inline TApplicationEnvironment* const ApplicationEnvironment =
    static_cast<TApplicationEnvironment*>(
        ::testing::AddGlobalTestEnvironment(new TApplicationEnvironment));

}  // namespace testsupport

inline QApplication& App() {
    return testsupport::ApplicationEnvironment->App();
}
