/*
 * Tests that TPreferenceDialog reads the global AppInfo settings into its controls and writes them
 * back only when OK succeeds. RunOk opens a fresh dialog, lets a lambda work the controls, presses
 * OK and reports whether the dialog was accepted. ShowError and ShowNote are replaced by
 * recorders, so no message box blocks the test and each message can be compared. Settings()
 * gathers every edited field into a tuple, so one comparison catches any unintended change. The
 * speed tests also start the shared timer and count its restarts in the log, which needs the
 * set-up and tear-down order of PreferenceSpeedTest.
 */
#include "DialogFixture.h"
#include "PreferenceDlg.h"
#include "Timer.h"
#include "tests/support/EventLimit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <tuple>
#include <vector>

namespace {

// Every setting the dialog edits, to compare before and after.
auto Settings(const TApplicationInfo& a) {
    // Tuples compare field by field with ==, so any setting the dialog edits but this list leaves
    // out would change unnoticed.
    return std::make_tuple(a.HighlightButtons, a.HighlightButtonsForAllTabs,
                           a.SkipForegroundProcessing, a.StartIconified, a.ExitMeansMinimize,
                           a.HideWhenMinimized, a.IgnoreInputAfterShiftSwitch, a.NotifyBalloon,
                           a.NotifySoundFile, a.IgnoreInputAfterProfileSwitch, a.NotifyProfileImage,
                           a.ProfileImageDuration, a.ProfileImagePosition, a.ShowDebugLog,
                           a.TurboMode, a.XInputSupport);
}

class PreferenceDlgTest : public DialogFixture {
protected:
    // Opens the dialog, lets change() work on it and presses OK; true when it closed.
    template <typename Change>
    bool RunOk(Change change) {
        TPreferenceDialog dialog(nullptr);
        // The recorders are emptied on every run, so each case sees only the messages its own OK
        // produced.
        errors_.clear();
        notes_.clear();
        dialog.ShowError = [this](const QString& text, const QString& caption) {
            errors_.push_back(caption + ": " + text);
        };
        dialog.ShowNote = [this](const QString&, const QString& caption) {
            notes_.push_back(caption);
        };
        change(dialog);
        // result() starts as Rejected on a dialog that was never accepted. A refused OK therefore
        // leaves it Rejected, and RunOk returns false.
        dialog.btnOK->click();
        return dialog.result() == QDialog::Accepted;
    }

    std::vector<QString> errors_;
    std::vector<QString> notes_;
};

// Each case pairs a dialog check box with the AppInfo flag it edits through pointers to members,
// so one loop covers all nine.
TEST_F(PreferenceDlgTest, EachCheckBoxToItsSettingAndBack) {
    const struct {
        const char* name;
        QCheckBox* TPreferenceDialog::*box;
        bool TApplicationInfo::*setting;
    } cases[] = {
        {"highlight", &TPreferenceDialog::cbHighlightButtons, &TApplicationInfo::HighlightButtons},
        {"highlight all tabs", &TPreferenceDialog::cbHighlightButtonsForAllTabs,
         &TApplicationInfo::HighlightButtonsForAllTabs},
        {"skip foreground", &TPreferenceDialog::cbSkipForegroundProcessing,
         &TApplicationInfo::SkipForegroundProcessing},
        {"start iconified", &TPreferenceDialog::cbStartIconified,
         &TApplicationInfo::StartIconified},
        {"exit minimises", &TPreferenceDialog::cbExitMeansMinimize,
         &TApplicationInfo::ExitMeansMinimize},
        {"hide when minimised", &TPreferenceDialog::cbHideWhenMinimized,
         &TApplicationInfo::HideWhenMinimized},
        {"balloon", &TPreferenceDialog::cbNotifyBalloon, &TApplicationInfo::NotifyBalloon},
        {"picture", &TPreferenceDialog::cbNotifyProfileImage,
         &TApplicationInfo::NotifyProfileImage},
        {"debug log", &TPreferenceDialog::cbShowDebugLog, &TApplicationInfo::ShowDebugLog},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both highlight flags are cleared every time because the dialog shows at most one of them
        // checked. If both were left true, opening the dialog would uncheck one, and OK would
        // store that change as a side effect.
        AppInfo->HighlightButtons = false;
        AppInfo->HighlightButtonsForAllTabs = false;
        AppInfo->*c.setting = false;
        const auto before = Settings(*AppInfo);
        // The first run checks the box and the second unchecks it again. The flag therefore ends
        // false, as it began, and the whole tuple must equal the starting one.
        for (const bool value : {true, false}) {
            ASSERT_TRUE(RunOk([&](TPreferenceDialog& d) {
                EXPECT_EQ((d.*c.box)->isChecked(), !value);
                (d.*c.box)->click();
            }));
            EXPECT_EQ(AppInfo->*c.setting, value);
        }
        EXPECT_EQ(Settings(*AppInfo), before);
    }
}

TEST_F(PreferenceDlgTest, ValuesBehindTheirBoxesToTheirSettingsAndBack) {
    // Only the file's existence matters here; four bytes are enough for OK to accept the name.
    WriteFile(QStringLiteral("ding.wav"), "RIFF");
    ASSERT_TRUE(RunOk([](TPreferenceDialog& d) {
        // Fields that belong to an unchecked box start disabled, and a zero ignore time shows as
        // "0".
        EXPECT_FALSE(d.editIgnoreInputAfterProfileSwitch->isEnabled());
        EXPECT_EQ(d.editIgnoreInputAfterProfileSwitch->text(), QStringLiteral("0"));
        EXPECT_FALSE(d.editSoundFile->isEnabled());
        d.cbIgnoreInputAfterProfileSwitch->click();
        EXPECT_TRUE(d.editIgnoreInputAfterProfileSwitch->isEnabled());
        d.editIgnoreInputAfterProfileSwitch->setText(QStringLiteral("250"));
        d.cbIgnoreInputAfterShiftSwitch->click();
        d.editIgnoreInputAfterShiftSwitch->setText(QStringLiteral("120"));
        d.cbNotifySound->click();
        EXPECT_TRUE(d.btnSoundFile->isEnabled());
        d.editSoundFile->setText(QStringLiteral("ding.wav"));
        d.cbNotifyProfileImage->click();
        d.editProfileImageDuration->setText(QStringLiteral("1500"));
        d.ProfileImagePositionButtons.button(4)->click();
        // XInputSupport stores the combo box index as it is, here 0.
        d.cbXInputSupport->setCurrentIndex(0);
    }));
    EXPECT_EQ(AppInfo->IgnoreInputAfterProfileSwitch, 250);
    EXPECT_EQ(AppInfo->IgnoreInputAfterShiftSwitch, 120);
    EXPECT_EQ(AppInfo->NotifySoundFile, QStringLiteral("ding.wav"));
    EXPECT_TRUE(AppInfo->NotifyProfileImage);
    EXPECT_EQ(AppInfo->ProfileImageDuration, 1500);
    EXPECT_EQ(AppInfo->ProfileImagePosition, 4);
    EXPECT_EQ(AppInfo->XInputSupport, 0);

    // Reopening shows the stored values. Unchecking the boxes then zeroes the two ignore times and
    // clears the sound file. The picture duration and position keep 1500 and 4 while picture
    // notices are off.
    ASSERT_TRUE(RunOk([](TPreferenceDialog& d) {
        EXPECT_EQ(d.editIgnoreInputAfterProfileSwitch->text(), QStringLiteral("250"));
        EXPECT_EQ(d.editSoundFile->text(), QStringLiteral("ding.wav"));
        EXPECT_TRUE(d.ProfileImagePositionButtons.button(4)->isChecked());
        d.cbIgnoreInputAfterProfileSwitch->click();
        d.cbIgnoreInputAfterShiftSwitch->click();
        d.cbNotifySound->click();
        d.cbNotifyProfileImage->click();
        EXPECT_FALSE(d.radioProfileImagePosition->isEnabled());
        d.editProfileImageDuration->setText(QStringLiteral("9"));  // not stored while off
        d.cbXInputSupport->setCurrentIndex(2);
    }));
    EXPECT_EQ(AppInfo->IgnoreInputAfterProfileSwitch, 0);
    EXPECT_EQ(AppInfo->IgnoreInputAfterShiftSwitch, 0);
    EXPECT_TRUE(AppInfo->NotifySoundFile.isEmpty());
    EXPECT_FALSE(AppInfo->NotifyProfileImage);
    EXPECT_EQ(AppInfo->ProfileImageDuration, 1500);
    EXPECT_EQ(AppInfo->ProfileImagePosition, 4);
    EXPECT_EQ(AppInfo->XInputSupport, 2);
}

// The dialog keeps one size, big enough that no caption is cut, whatever the user drags.
TEST_F(PreferenceDlgTest, SizeIsFixedAndShowsEveryCaptionWhole) {
    // The dialog is shown and exposed first, because widget sizes are only laid out once it
    // appears.
    TPreferenceDialog dialog(nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, EventLimitMs));
    const QSize opened = dialog.size();
    EXPECT_EQ(dialog.minimumSize(), opened);
    EXPECT_EQ(dialog.maximumSize(), opened);
    // A smaller size is ignored because the minimum and maximum both equal the opened size.
    dialog.resize(opened.width() - 200, opened.height() - 150);
    EXPECT_EQ(dialog.size(), opened);
    // findChildren walks every descendant widget. Hidden ones are skipped because their widths are
    // never laid out.
    for (QWidget* control : dialog.findChildren<QWidget*>()) {
        // Check boxes, radio buttons, labels and group titles: the captions.
        if (!control->isVisible() ||
            !(qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control) ||
              qobject_cast<QLabel*>(control) || qobject_cast<QGroupBox*>(control))) {
            continue;
        }
        SCOPED_TRACE(control->objectName().toStdString());
        // A caption is whole when its widget is at least as wide as the width it asks for.
        EXPECT_GE(control->width(), control->sizeHint().width());
    }
}

// With both flags stored as true, the dialog keeps only "for all tabs" checked. Clicking either
// box then unchecks the other.
TEST_F(PreferenceDlgTest, AtMostOneOfTheTwoHighlightBoxes) {
    AppInfo->HighlightButtons = true;
    AppInfo->HighlightButtonsForAllTabs = true;
    TPreferenceDialog dialog(nullptr);
    EXPECT_FALSE(dialog.cbHighlightButtons->isChecked());
    EXPECT_TRUE(dialog.cbHighlightButtonsForAllTabs->isChecked());
    dialog.cbHighlightButtons->click();
    EXPECT_FALSE(dialog.cbHighlightButtonsForAllTabs->isChecked());
    dialog.cbHighlightButtonsForAllTabs->click();
    EXPECT_FALSE(dialog.cbHighlightButtons->isChecked());
}

TEST_F(PreferenceDlgTest, ARefusedValueStoresNothingAndCancelStoresNothing) {
    const struct {
        const char* name;
        // Captureless lambdas convert to this plain function pointer, so each case can carry its
        // own way of breaking the input.
        void (*breakIt)(TPreferenceDialog&);
        const char* error;
    } cases[] = {
        {"no such sound file",
         [](TPreferenceDialog& d) {
             d.cbNotifySound->setChecked(true);
             d.editSoundFile->setText(QStringLiteral("nope.wav"));
         },
         "Error: \"nope.wav\" is not a valid file"},
        {"empty duration", [](TPreferenceDialog& d) { d.editProfileImageDuration->clear(); },
         "Error: '' is not a valid integer value"},
        {"ignore time beyond 32 bits",
         [](TPreferenceDialog& d) {
             d.cbIgnoreInputAfterShiftSwitch->setChecked(true);
             d.editIgnoreInputAfterShiftSwitch->setText(QStringLiteral("99999999999"));
         },
         "Error: '99999999999' is not a valid integer value"},
    };
    // Picture notices are on, so the duration field is in use and an empty one is refused.
    AppInfo->NotifyProfileImage = true;
    const auto before = Settings(*AppInfo);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool closed = RunOk([&](TPreferenceDialog& d) {
            // Every other control changed too: none of it may be stored.
            for (QCheckBox* box : d.findChildren<QCheckBox*>()) {
                // Every box is flipped except the two that decide which fields are checked.
                // cbNotifySound is set by its own case, and cbNotifyProfileImage stays on so the
                // duration field is still checked.
                if (box != d.cbNotifySound && box != d.cbNotifyProfileImage) box->toggle();
            }
            d.TurboModeButtons.button(3)->click();
            d.cbXInputSupport->setCurrentIndex(1);
            c.breakIt(d);
        });
        // A refused value keeps the dialog open, and RunOk reports that it was not accepted.
        EXPECT_FALSE(closed);
        // RunOk records each error as "caption: text", and each case must produce exactly one.
        EXPECT_EQ(errors_, std::vector<QString>{QString::fromUtf8(c.error)});
        EXPECT_EQ(Settings(*AppInfo), before);
    }

    // Cancel after flipping every box and picking another speed must store nothing either.
    TPreferenceDialog dialog(nullptr);
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) box->toggle();
    dialog.TurboModeButtons.button(4)->click();
    dialog.btnCancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(Settings(*AppInfo), before);
}

TEST_F(PreferenceDlgTest, DebugLogSwitchesAtOnceAndSaysSo) {
    for (const bool on : {true, false}) {
        ASSERT_TRUE(RunOk([&](TPreferenceDialog& d) { d.cbShowDebugLog->setChecked(on); }));
        // The switch takes effect in LogFile as soon as OK is pressed, and the log records the
        // change.
        EXPECT_EQ(LogFile.DebugEnabled.load(), on);
        EXPECT_TRUE(Log().contains(on ? "Info   Debug logging is enabled (PreferenceDlg#"
                                      : "Info   Debug logging is disabled (PreferenceDlg#"));
    }
}

class PreferenceSpeedTest : public PreferenceDlgTest {
protected:
    void SetUp() override {
        PreferenceDlgTest::SetUp();
        // Joystick processing suspended by the user: ticks run but do nothing.
        WindowMirror.JoystickSuspended = true;
        // The timer is disabled and set to TurboMode 0 before TimerInit, so it starts at the 16 ms
        // base interval. TearDown undoes these steps in reverse order.
        TimerDisable();
        AppInfo->TurboMode = 0;
        TimerInit();
    }
    void TearDown() override {
        TimerTerminate();
        TimerEnable();
        WindowMirror.JoystickSuspended = false;
        PreferenceDlgTest::TearDown();
    }
    // Each timer start writes one "TimerInit: Initializing" line, so the count of those lines is
    // the number of restarts.
    int TimerStarts() const { return static_cast<int>(Log().count("TimerInit: Initializing")); }
};

// Trace from the table: mode 2 gives a 4 ms interval, mode 4 gives 1 ms, and mode 0 gives 16 ms.
// Only a change of mode restarts the timer. Only the two moves into a faster mode show the note.
TEST_F(PreferenceSpeedTest, ASpeedChangeRestartsTheTimerAndKeepsTheSuspension) {
    ASSERT_EQ(TimerInterval(), 16);
    const struct {
        const char* name;
        int mode;
        int interval;
        std::vector<QString> notes;
        int restarts;
    } cases[] = {
        {"normal to x4", 2, 4, {"Fast processing mode"}, 1},
        {"unchanged", 2, 4, {}, 0},
        {"x4 to x16", 4, 1, {"Fast processing mode"}, 1},
        {"back to normal", 0, 16, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int starts = TimerStarts();
        ASSERT_TRUE(
            RunOk([&](TPreferenceDialog& d) { d.TurboModeButtons.button(c.mode)->click(); }));
        EXPECT_EQ(AppInfo->TurboMode, c.mode);
        EXPECT_EQ(notes_, c.notes);
        EXPECT_TRUE(TimerRunning());
        EXPECT_EQ(TimerInterval(), c.interval);
        EXPECT_EQ(TimerStarts() - starts, c.restarts);
        // The restart must keep the timer disabled flag that SetUp set.
        EXPECT_TRUE(TimerDisabled.load());
    }
}

// This plain fixture never starts the timer. A speed change then stores the mode but leaves the
// timer stopped.
TEST_F(PreferenceDlgTest, AStoppedTimerIsNotStartedByASpeedChange) {
    ASSERT_FALSE(TimerRunning());
    ASSERT_TRUE(RunOk([](TPreferenceDialog& d) { d.TurboModeButtons.button(1)->click(); }));
    EXPECT_EQ(AppInfo->TurboMode, 1);
    EXPECT_FALSE(TimerRunning());
}

}  // namespace
