#include "GuiApp.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <memory>

namespace tankdata::test {

namespace {

// The application must go before the process's static objects do, so gtest tears it down.
class GuiEnvironment : public ::testing::Environment {
public:
    void TearDown() override { app_.reset(); }

    void ensure() {
        if (app_) return;
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }

private:
    int argc_ = 1;
    char name_[14] = "tankdata_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};

GuiEnvironment* const environment =
    static_cast<GuiEnvironment*>(::testing::AddGlobalTestEnvironment(new GuiEnvironment));

}  // namespace

void ensureGuiApp() {
    environment->ensure();
}

}  // namespace tankdata::test
