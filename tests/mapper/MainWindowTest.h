#pragma once
// A test of the main window over a folder of its own, its message channel in the folder too;
// each test makes the window.

#include "Main.h"
#include "tests/mapper/ConfigFolderTest.h"

#include <QFile>

#include <memory>

class MainWindowTest : public ConfigFolderTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ConfigFolderTest::SetUp());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_.path()));
    }
    void TearDown() override {
        form_.reset();
        ConfigFolderTest::TearDown();
    }

    std::unique_ptr<TMainForm> form_;
};
