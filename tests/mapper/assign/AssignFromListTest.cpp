/*
 * Opens the assignment dialog from the main window's button list in four ways (double-click,
 * Enter, the Edit button and the list's popup menu), each on a later row of the second joystick's
 * tab. SetUp writes a two-joystick profile, then builds the main form and the assignment dialog
 * and publishes the dialog through the global AssignDialog. Each case queues a zero-delay timer
 * before its open action. Once the dialog shows, the timer types a key into its first key edit and
 * presses OK. The test then checks the dialog's title, the key stored in the current config and
 * the text the row shows afterwards.
 */
#include "AppInfo.h"
#include "AssignDlg.h"
#include "ConfigFile.h"
#include "ConfigFileManager.h"
#include "KeyEdit.h"
#include "Main.h"
#include "tests/mapper/MainWindowTest.h"
#include "tests/support/EventLimit.h"
#include "tests/support/QtApplication.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// The main window and the one assignment dialog, as the program entry makes them.
class AssignFromListTest : public MainWindowTest {
protected:
    void SetUp() override {
        // App() makes sure a QApplication exists before any widget is built.
        App();
        ASSERT_NO_FATAL_FAILURE(MainWindowTest::SetUp());
        TConfigFile profile;
        profile.NumberOfJoysticks = 2;
        profile.DisplayMode = 0;
        // The profile is written before TMainForm is constructed, so the form starts from two
        // joysticks; the cases below index Joysticks[1].
        ASSERT_NO_FATAL_FAILURE(WriteProfile(QStringLiteral("Solo"), profile));
        form_ = std::make_unique<TMainForm>();
        dialog_ = std::make_unique<TAssignDialog>(form_.get());
        // The form's handlers reach the dialog through this global, so it must be set before any
        // case opens it.
        AssignDialog = dialog_.get();
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get(), EventLimitMs));
    }
    void TearDown() override {
        // Cleared before the dialog is destroyed so the global never points at a deleted dialog;
        // the dialog goes before the base teardown, which is where form_, the dialog's constructor
        // argument, is released.
        AssignDialog = nullptr;
        dialog_.reset();
        MainWindowTest::TearDown();
    }

    std::unique_ptr<TAssignDialog> dialog_;
};

TEST_F(AssignFromListTest, EachEntryOpensTheDialogForTheRowAndTheRowShowsTheResult) {
    QTreeWidget* list = form_->lvButtonList;
    const struct {
        const char* name;
        Qt::Key key;
        std::function<void()> open;
    } cases[] = {
        {"double-click", Qt::Key_A,
         [&] {
             // As the window system delivers it: a click, then the double-click of the second.
             const QPoint at = list->visualItemRect(list->currentItem()).center();
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
         }},
        {"Enter in the list", Qt::Key_B,
         [&] {
             list->setFocus();
             QTest::keyClick(list, Qt::Key_Return);
         }},
        {"Edit button assignment", Qt::Key_C, [&] { form_->btnEditSelected->click(); }},
        {"popup item", Qt::Key_D, [&] { form_->PMButtonList->actions().constFirst()->trigger(); }},
    };
    // Each case takes the next row, so every case edits a different button.
    int rowIndex = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second joystick's tab, the row below the last one edited.
        form_->tcJoystick->setCurrentIndex(1);
        QTreeWidgetItem* row = list->topLevelItem(rowIndex++);
        list->setCurrentItem(row);
        // The row's UserRole data is the index into the joystick's Buttons that the row shows.
        const int slot = row->data(0, Qt::UserRole).toInt();
        QString title;
        // Queued before c.open() and run once events are processed after the open begins; it waits
        // until the dialog is visible, types c.key and clicks OK, so the checks below see the
        // stored result.
        QTimer::singleShot(0, dialog_.get(), [&] {
            ASSERT_TRUE(QTest::qWaitFor([&] { return dialog_->isVisible(); }, EventLimitMs));
            title = dialog_->windowTitle();
            TKeyEdit* key = dialog_->findChild<TKeyEdit*>(QStringLiteral("Key0"));
            key->setFocus();
            QTest::keyClick(key, c.key);
            dialog_->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        });
        c.open();
        // Tab index 1 is expected to read as "Joystick#2" in the title.
        EXPECT_EQ(title, QStringLiteral("Assignment for \"%1\" (Joystick#2)").arg(row->text(0)));
        const TJoyButton& button = ConfigFileManager->CurrentConfig->Joysticks[1].Buttons[slot];
        EXPECT_EQ(button.Keys[0][0], int(c.key));
        EXPECT_EQ(row->text(1), button.GetDescription());
        // A Qt letter key's value equals its character, so Qt::Key_A must show as "A".
        EXPECT_EQ(row->text(1), QChar(c.key));
    }
    // The first joystick kept its rows.
    EXPECT_EQ(ConfigFileManager->CurrentConfig->Joysticks[0].Buttons[0].Type, ButtonTypeDisabled);
}

}  // namespace
