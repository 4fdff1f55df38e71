/*
 * Tests TMainForm over a configuration folder that MainWindowTest prepares; profiles are written
 * through WriteProfile before Open, because the form reads the folder when it is made. Each test
 * drives or reads the form through its widgets, menus and actions, or sends it messages as other
 * programs would, then checks rows, captions, menu checks or recorded output. form_ holds the
 * window between calls, and resetting it closes the window, which is when pending saves run and
 * their failures are told. The remote-button test swaps the key synthesizer for a recorder and
 * restores it only after the form is gone.
 */
#include "AppInfo.h"
#include "ConfigFile.h"
#include "ConfigFileManager.h"
#include "Eventimpl.h"
#include "JoystickDI.h"
#include "Main.h"
#include "NameDlg.h"
#include "RecvMessage.h"
#include "Timer.h"
#include "Utils/Utils.h"
#include "WindowMessages.h"
#include "platform/desktop/MessageChannel.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/input/VirtualDevices.h"
#include "platform/output/RecordingSynthesizer.h"
#include "tests/mapper/MainWindowTest.h"
#include "tests/mapper/SlotLists.h"
#include "tests/support/EventLimit.h"
#include "tests/support/QtApplication.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A main window over its own configuration folder, as the program entry makes it.
class MainFormTest : public MainWindowTest {
protected:
    void SetUp() override {
        // App() is called before the base SetUp, ahead of anything that may make widgets.
        App();
        MainWindowTest::SetUp();
    }
    TMainForm& Open() {
        // Any earlier form is replaced; the profiles it shows are those on disk now.
        form_ = std::make_unique<TMainForm>();
        return *form_;
    }
    std::vector<int> ShownSlots() const {
        // Each top-level row keeps its slot number in column 0 under Qt::UserRole, so this returns
        // the slots in the order they are shown.
        std::vector<int> slotList;
        for (int r = 0; r < form_->lvButtonList->topLevelItemCount(); ++r) {
            slotList.push_back(form_->lvButtonList->topLevelItem(r)->data(0, Qt::UserRole).toInt());
        }
        return slotList;
    }
};

TEST_F(MainFormTest, ButtonListShowsTheRowsTheDisplayOptionsSelect) {
    // Each case is display mode, diagonals, eight-way hat, number of buttons, then the expected
    // slots; the four direction rows and slot 56 appear in every case.
    const TButtonRowsCase cases[] = {
        {"one stick", 0, false, false, 2, Join({Range(0, 4), Range(56, 2)})},
        {"one stick, diagonals", 0, true, false, 1, Join({Range(0, 4), Range(48, 4), {56}})},
        {"stick and 4-way hat", 1, false, false, 1, Join({Range(0, 4), Range(16, 4, 2), {56}})},
        {"unknown mode shows as 1", 7, false, true, 1, Join({Range(0, 4), Range(16, 8), {56}})},
        {"two sticks, diagonals", 2, true, false, 1,
         Join({Range(0, 4), Range(48, 4), Range(4, 4), Range(52, 4), Range(16, 4, 2), {56}})},
        {"everything", 3, true, true, 32,
         Join({Range(0, 4), Range(48, 4), Range(4, 4), Range(52, 4), Range(8, 40), Range(56, 32)})},
        {"too many buttons", 0, false, false, 40, Join({Range(0, 4), Range(56, 32)})},
        {"no buttons", 0, false, false, 0, Join({Range(0, 4), {56}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One form serves all cases; only the current profile's options change before each
        // rebuild.
        TMainForm& form = form_ ? *form_ : Open();
        TConfigFile& current = *ConfigFileManager->CurrentConfig;
        current.DisplayMode = c.mode;
        current.UseDiagonalInput = c.diagonal;
        current.UsePOV8Way = c.eightWay;
        current.NumberOfButtons = c.buttons;
        form.RefreshButtonList();
        EXPECT_EQ(ShownSlots(), c.slotList);
        // The rebuild clamps the button count into 1 to 32: 40 becomes 32 and 0 becomes 1.
        EXPECT_EQ(current.NumberOfButtons, std::clamp(c.buttons, 1, 32));
    }
}

TEST_F(MainFormTest, RowsShowEachAssignmentOfTheShownJoystick) {
    TConfigFile profile;
    profile.NumberOfJoysticks = 1;
    profile.DisplayMode = 0;
    TJoyButton& first = profile.Joysticks[0].Buttons[SlotButton1];
    first.Type = ButtonTypeKeyboard;
    first.Keys[0][0] = 'A';
    first.AutoRepeat = 10.0f;
    first.Comment = QStringLiteral("jump");
    WriteProfile(QStringLiteral("Solo"), profile);
    TMainForm& form = Open();

    ASSERT_EQ(form.tcJoystick->count(), 2);
    EXPECT_EQ(form.tcJoystick->tabText(0), QStringLiteral("Joystick 1"));
    EXPECT_EQ(form.tcJoystick->tabText(1), QStringLiteral("Options"));
    // Row 4 is Button 1, right after the four direction rows.
    const QTreeWidgetItem* row = form.lvButtonList->topLevelItem(4);
    ASSERT_NE(row, nullptr);
    TJoyButton expected = first;
    // Description and auto-repeat text are compared on a copy after Prepare, as the row's texts
    // are.
    expected.Prepare();
    EXPECT_EQ(row->text(0), QStringLiteral("Button 1"));
    EXPECT_EQ(row->text(1), expected.GetDescription());
    // Guards against the row and the expectation both being the text of an empty button.
    EXPECT_NE(row->text(1), TJoyButton().GetDescription());
    EXPECT_EQ(row->text(2), expected.GetAutoRepeatText());
    EXPECT_EQ(row->text(3), QStringLiteral("jump"));
    EXPECT_EQ(form.lvButtonList->topLevelItem(0)->text(0), GetButtonName(0));
    // The caption is program name and version, then the current profile.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Marvokin Ver5.9 : Solo"));

    // The options tab shows the options page and the label of detected joysticks.
    form.tcJoystick->setCurrentIndex(1);
    // Choosing the last tab turns the page control to the options page.
    EXPECT_EQ(form.PageControl1->currentIndex(), 1);
    EXPECT_TRUE(form.lblJoystickStatus->text().endsWith(QStringLiteral(" detected.")));
}

TEST_F(MainFormTest, TrayMenuListsTheProfilesWithTheCurrentChecked) {
    for (const char* name : {"Racing", "alpha", "Beta"}) {
        WriteProfile(QString::fromUtf8(name), TConfigFile());
    }
    // Lowercase on purpose: it still selects "Beta", so the current profile is matched without
    // regard to case.
    info_->FileName = QStringLiteral("beta");
    TMainForm& form = Open();
    const auto profileItems = [&] {
        QStringList items;
        for (QAction* action : form.PMTaskTray->actions()) {
            // The profile entries are the actions before the separator.
            if (action == form.PMTaskTrayLine) break;
            items << action->text() + (action->isChecked() ? QStringLiteral(" *") : QString());
        }
        return items;
    };
    form.RebuildTrayMenu();
    // Rebuilt twice to show that a rebuild does not add a second set of entries.
    form.RebuildTrayMenu();
    // Sorted without regard to case: alpha, Beta, Racing.
    EXPECT_EQ(profileItems(), (QStringList{"alpha", "Beta *", "Racing"}));

    // The third entry is Racing, index 2 in the same sorted order.
    form.PMTaskTray->actions().at(2)->trigger();
    EXPECT_EQ(ConfigFileManager->CurrentIndex, 2);
    QCoreApplication::processEvents();
    form.RebuildTrayMenu();
    EXPECT_EQ(profileItems(), (QStringList{"alpha", "Beta", "Racing *"}));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Marvokin Ver5.9 : Racing"));
}

// Saves that fail are told in one box on the main thread: one reported on another thread when
// the main thread next runs, those at exit before the program ends.
TEST_F(MainFormTest, FailedSavesAreToldInOneBoxOnTheMainThread) {
    WriteProfile(QStringLiteral("Pad"));
    QStringList boxes;
    // Records each box as caption|text and checks that it runs on the main thread.
    info_->MessageBox = [&](const QString& text, const QString& caption) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        boxes << caption + u'|' + text;
    };
    Open();
    const QString elsewhere = Dir() + QStringLiteral("Elsewhere.cfg");
    // Reported from another thread and joined, yet no box appears until the main thread runs its
    // events.
    std::thread([&] {
        ReportWriteFailure(elsewhere, QStringLiteral("No space left on device"));
    }).join();
    EXPECT_TRUE(boxes.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Error|Cannot create file \"") + elsewhere +
                                 QStringLiteral("\". No space left on device")});
    boxes.clear();

    // A modified profile is saved when the form closes.
    ConfigFileManager->CurrentConfig->Modified = true;
    // Folders in the files' places: neither can be replaced, whoever runs the test.
    const QString profile = Dir() + QStringLiteral("Pad.cfg");
    // Folders in the files' places make both saves at close fail even when the test runs with full
    // rights.
    ASSERT_TRUE(QFile::remove(profile));
    ASSERT_TRUE(QDir().mkpath(profile));
    ASSERT_TRUE(QDir().mkpath(info_->IniFile));
    // Closing the form saves the ini file and the profile; both failures come in one box, the ini
    // file's first and the profile's after a line break.
    form_.reset();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Error|Cannot create file \"") + info_->IniFile +
                                    QStringLiteral("\". ")))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("\nCannot create file \"") + profile +
                                  QStringLiteral("\". ")))
        << boxes[0].toStdString();
}

TEST_F(MainFormTest, CreateMakesTheNewProfileCurrentInListAndCaption) {
    WriteProfile(QStringLiteral("Alpha"), TConfigFile());
    TMainForm& form = Open();
    // click() below opens the modal name dialog and blocks in its event loop; this zero-delay
    // timer fires inside that loop, fills in the name and accepts.
    QTimer::singleShot(0, &form, [] {
        auto* prompt = qobject_cast<TInputNameDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->windowTitle(), QStringLiteral("Create New Profile"));
        prompt->editNewFileName->setText(QStringLiteral("Zulu"));
        prompt->Button1->click();
    });
    form.btnAddNew->click();
    // The new profile is listed and selected, named in the caption and written to disk.
    EXPECT_EQ(form.lbConfigList->count(), 2);
    EXPECT_EQ(form.lbConfigList->currentItem()->text(), QStringLiteral("Zulu"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Marvokin Ver5.9 : Zulu"));
    EXPECT_TRUE(QFile::exists(Dir() + QStringLiteral("Zulu.cfg")));
}

TEST_F(MainFormTest, PressedButtonOfAControllerHighlightsItsRow) {
    TConfigFile profile;
    profile.NumberOfJoysticks = 1;
    profile.DisplayMode = 0;
    WriteProfile(QStringLiteral("Pad"), profile);
    info_->HighlightButtons = true;
    TMainForm& form = Open();
    platform::input::VirtualJoystick joystick;
    // The virtual joystick must be attached and detected, and the window active, before a press is
    // made.
    ASSERT_TRUE(joystick.attached());
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, EventLimitMs));
    ASSERT_GE(DetectJoysticks(), 1);

    // Row 6 is Button 3, slot SlotButton1 + 2.
    QTreeWidgetItem* row = form.lvButtonList->topLevelItem(6);  // Button 3
    ASSERT_EQ(row->data(0, Qt::UserRole).toInt(), SlotButton1 + 2);
    // Selecting row 0 keeps the selection colour off the row being sampled.
    form.lvButtonList->setCurrentItem(form.lvButtonList->topLevelItem(0));
    const auto rowColour = [&] {
        const QRect rect = form.lvButtonList->visualItemRect(row);
        const QImage image = form.lvButtonList->viewport()->grab(rect).toImage();
        // The pixel sampled lies four pixels in from the row's right edge, at half its height.
        return QColor(image.pixel(image.width() - 4, image.height() / 2));
    };
    EXPECT_NE(rowColour(), QColor(HighlightColors[0]));
    // Button index 2 is Button 3; pressing it gives row and tab the first highlight colour, and
    // releasing clears the row.
    joystick.setButton(2, true);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return rowColour() == QColor(HighlightColors[0]); }, EventLimitMs));
    EXPECT_EQ(form.TabHighlight(0), QColor(HighlightColors[0]));
    joystick.setButton(2, false);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return rowColour() != QColor(HighlightColors[0]); }, EventLimitMs));
}

// Sends the lines over the program's channel from another thread, as another program would,
// while this thread runs the window; the answers.
std::vector<std::int64_t> SendOverChannel(std::vector<platform::desktop::WindowMessage> messages) {
    std::atomic<bool> done{false};
    std::vector<std::int64_t> answers;
    // The sender runs on its own thread because this one must run the window's events, which
    // qWaitFor does, for the lines to be answered.
    std::thread sender([&] {
        // No answer within the timeout gives an empty vector, so the caller's comparison fails
        // rather than reading an empty optional.
        answers = platform::desktop::sendMessages(TApplicationInfo::InstanceFolder(),
                                                  MessageSocketName, messages, 15000)
                      .value_or(std::vector<std::int64_t>{});
        done = true;
    });
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, EventLimitMs);
    // Joined even when the wait failed, so the thread never outlives the locals it writes.
    sender.join();
    EXPECT_TRUE(finished);
    return answers;
}

TEST_F(MainFormTest, RemoteButtonsPressTheTargetMappingOverTheChannel) {
    TConfigFile profile;
    profile.NumberOfJoysticks = 2;
    for (TJoystick& joystick : profile.Joysticks) {
        TJoyButton& button = joystick.Buttons[SlotButton1];
        button.Type = ButtonTypeKeyboard;
        // Joystick 1 maps Button 1 to A and joystick 2 to B, so the key tells which mapping ran.
        button.Keys[0][0] = (&joystick == &profile.Joysticks[0]) ? 'A' : 'B';
    }
    WriteProfile(QStringLiteral("Remote"), profile);
    info_->SkipForegroundProcessing = false;
    platform::output::RecordingSynthesizer recorder;
    AbstractEvent* const keys = GetEventImplForMode(0);
    platform::output::Synthesizer* const previous = keys->GetSynthesizer();
    // Key output of mode 0 goes to the recorder; the previous synthesizer is put back at the end
    // of the test.
    keys->SetSynthesizer(&recorder);
    Open();
    platform::input::VirtualJoystick joystick;
    ASSERT_GE(DetectJoysticks(), 1);
    const auto keyEvents = [&] {
        const std::lock_guard lock(csTimer);
        // Only key events count, each as its key and whether it is a release.
        std::vector<std::pair<int, bool>> keysSeen;
        for (const auto& event : recorder.events) {
            if (event.kind != platform::output::RecordedEvent::Kind::Key) continue;
            keysSeen.emplace_back(event.vk, (event.flags & platform::output::KEYEVENTF_KEYUP) != 0);
        }
        return keysSeen;
    };
    // Out of range: nothing happens, but every line is answered.
    EXPECT_EQ(SendOverChannel({{WM_QXD_VJOY_SELECT, 40, 1, {}},
                               {WM_QXD_VJOY_PRESS, 0, 32, {}},
                               {WM_QXD_VJOY_PRESS, 0, -1, {}}}),
              (std::vector<std::int64_t>{0, 0, 0}));
    EXPECT_EQ(RecvMessage->TargetConfig.load(), -1);
    // Joystick 2's mapping driven by remote button 1, pressed and released.
    EXPECT_EQ(SendOverChannel({{WM_QXD_VJOY_SELECT, -1, 1, {}}, {WM_QXD_VJOY_PRESS, 0, 0, {}}}),
              (std::vector<std::int64_t>{0, 0}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !keyEvents().empty(); }, EventLimitMs));
    SendOverChannel({{WM_QXD_VJOY_RELEASE, 0, 0, {}}});
    EXPECT_TRUE(QTest::qWaitFor([&] { return keyEvents().size() >= 2; }, EventLimitMs));
    // Exactly one press and one release of B, and nothing of joystick 1's A.
    EXPECT_EQ(keyEvents(), (std::vector<std::pair<int, bool>>{{'B', false}, {'B', true}}));
    // The form is closed before the synthesizer is restored.
    form_.reset();
    keys->SetSynthesizer(previous);
}

TEST_F(MainFormTest, SuspendAndResumeKeepOneTimerAndTheUsersSuspension) {
    TMainForm& form = Open();
    const auto ticking = [] {
        const std::int32_t before = TickCount.load();
        // True when the tick count advances by three within the limit, that is, when the timer
        // runs.
        return QTest::qWaitFor([&] { return TickCount.load() - before >= 3; }, EventLimitMs);
    };
    const auto power = [&](std::int64_t event) {
        form.Dispatch({WM_POWERBROADCAST, event, 0, {}});
    };
    // The user's own suspension, shown in the caption.
    form.MMDisableJoystick->trigger();
    EXPECT_TRUE(form.windowTitle().startsWith(QStringLiteral("Marvokin Ver5.9 (Suspended) : ")));
    // 4 acts as a suspend and 7 as a resume; neither a resume after a suspend nor a lone extra
    // resume lifts the user's suspension.
    power(4);
    power(7);
    power(7);  // a resume without a suspend before it
    EXPECT_TRUE(TimerDisabled.load());
    // The tray item follows the main menu item.
    EXPECT_TRUE(form.PMTaskTrayDisableJoystick->isChecked());

    // Lifting the suspension from the tray clears the main menu item too and restarts the timer.
    form.PMTaskTrayDisableJoystick->trigger();
    EXPECT_FALSE(form.MMDisableJoystick->isChecked());
    EXPECT_FALSE(TimerDisabled.load());
    EXPECT_TRUE(ticking());
    power(4);
    // A suspend stops the timer, and the resume below starts it again.
    EXPECT_FALSE(TimerRunning());  // no second timer runs on
    power(7);
    EXPECT_TRUE(ticking());
}

}  // namespace
