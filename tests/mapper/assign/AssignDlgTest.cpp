/*
 * Tests for the button assignment dialog, run over a temporary folder holding two saved profiles.
 * The fixture installs the global AppInfo and ConfigFileManager, builds the dialog, and records
 * every ShowError message in shown_. Each test sets up the record of joystick 0, slot SlotButton1,
 * in the current profile. It then opens the dialog, drives widgets found by object name through
 * QTest, and closes it with OK, Cancel or the close box. Results are checked with Differences,
 * RuntimeDifferences, the profile's Modified flag and the recorded messages. SetUp must install
 * AppInfo and save both files before the manager's Init reads the folder.
 */
#include "AppInfo.h"
#include "AssignDlg.h"
#include "ConfigFile.h"
#include "ConfigFileManager.h"
#include "KeyEdit.h"
#include "Utils/Utils.h"
#include "tests/support/AssignmentDifferences.h"
#include "tests/support/EventLimit.h"
#include "tests/support/QtApplication.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Prompt stub handed to the profile manager: every question is answered Yes, name input gives an
// empty string and errors are dropped, so no manager call here waits on a user.
class TYesPrompts : public TProfilePrompts {
public:
    QString InputName(const QString&, const QString&) override { return {}; }
    TAnswer Ask(const QString&, const QString&, bool) override { return Yes; }
    void ShowError(const QString&, const QString&) override {}
};

// Run-time state a Cancel must not touch either.
QStringList RuntimeDifferences(const TJoyButton& a, const TJoyButton& b) {
    QStringList names;
    // The scan codes are compared byte by byte over the member's whole size, so one differing
    // entry anywhere adds "ScanCodes".
    if (std::memcmp(a.ScanCodes, b.ScanCodes, sizeof a.ScanCodes) != 0) names << "ScanCodes";
    if (a.RepeatPeriod != b.RepeatPeriod) names << "RepeatPeriod";
    if (a.RepeatCounter != b.RepeatCounter) names << "RepeatCounter";
    // Input index and step counter share one name, so the list gets a single "steps" entry
    // whichever of them moved.
    if (a.InputIndex != b.InputIndex || a.StepCounter != b.StepCounter) names << "steps";
    // Active and HeldCount share one name in the same way.
    if (a.Active != b.Active || a.HeldCount != b.HeldCount) names << "held";
    // An empty list means no run-time field differs; the tests compare against QStringList().
    return names;
}

// The dialog over a folder of two profiles, Alpha (current, four joysticks) and Beta.
class AssignDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // App() from the Qt support header runs before any widget is built here.
        App();
        ASSERT_TRUE(dir_.isValid());
        // The application info points into the temporary folder, and ConfigDir set on the next
        // line makes the manager's Init read the two profiles saved below.
        info_ =
            std::make_unique<TApplicationInfo>(Dir() + QStringLiteral("Marvokin"), QStringList());
        info_->ConfigDir = Dir();
        // The global AppInfo points at the fixture's object only while a test runs; TearDown sets
        // it back to null.
        AppInfo = info_.get();
        TConfigFile alpha;
        // Four joysticks on Alpha give the SHIFT list its entries: opened for joystick 3 it offers
        // only "Disabled", for joystick 1 it offers three entries up to "Joystick 4".
        alpha.NumberOfJoysticks = 4;
        ASSERT_TRUE(alpha.Save(Dir() + QStringLiteral("Alpha.cfg")));
        TConfigFile beta;
        ASSERT_TRUE(beta.Save(Dir() + QStringLiteral("Beta.cfg")));
        // FileName is set before the manager is built and initialised, which makes Alpha the
        // current profile.
        info_->FileName = QStringLiteral("Alpha");
        // The manager is created with raw new into the global and deleted in TearDown; one test
        // deletes and rebuilds it to see files added later.
        ConfigFileManager = new TConfigFileManager(&prompts_);
        ConfigFileManager->Init();
        dialog_ = std::make_unique<TAssignDialog>();
        // Messages are recorded as "caption: text" instead of being shown, so a test can compare
        // them exactly, for example "Error: 99999999999 is not a valid number".
        dialog_->ShowError = [this](const QString& caption, const QString& text) {
            shown_ << caption + QStringLiteral(": ") + text;
        };
    }
    void TearDown() override {
        // The dialog is released first, then the manager, then AppInfo, the reverse of the order
        // SetUp built them.
        dialog_.reset();
        delete ConfigFileManager;
        ConfigFileManager = nullptr;
        AppInfo = nullptr;
    }

public:
    // The trailing slash lets a file name be appended directly, as in Dir() + "Alpha.cfg".
    QString Dir() const { return dir_.path() + QLatin1Char('/'); }
    // Reads CurrentConfig on each call, so after LoadConfigFile switches profiles it returns the
    // other profile's object.
    TConfigFile& Current() const { return *ConfigFileManager->CurrentConfig; }
    // The defaults name the same entry that Open loads by default, so Button() and Open() agree
    // unless a test passes other numbers.
    TJoyButton& Button(int joystick = 0, int slot = SlotButton1) const {
        return Current().Joysticks[std::size_t(joystick)].Buttons[std::size_t(slot)];
    }
    template <typename T>
    T* Find(const char* name) const {
        // Widgets are looked up by object name; a missing one adds a failure that carries the
        // name.
        T* child = dialog_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    TKeyEdit* Key(const char* name) const { return Find<TKeyEdit>(name); }
    // Load gets the joystick, slot and a caption, and the wait for an active window lets the focus
    // and key events that follow reach the dialog's widgets.
    void Open(int joystick = 0, int slot = SlotButton1) {
        dialog_->Load(joystick, slot, QStringLiteral("Button 1"));
        dialog_->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get(), EventLimitMs));
    }
    void ClickOK() { Find<QPushButton>("btnOK")->click(); }
    // Types into an edit as the user does, then leaves it with Tab.
    void Type(const char* edit, const QString& text) {
        // MouseFocusReason is passed to setFocus here, unlike the plain setFocus calls elsewhere.
        QLineEdit* line = Find<QLineEdit>(edit);
        line->setFocus(Qt::MouseFocusReason);
        // Select all and Delete remove the old text. keyClicks then sends one key per character,
        // so an edit's input filter sees each one: "-7x5" ends up as "75".
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        QTest::keyClicks(line, text);
        // Tab leaves the edit, which is what triggers the dialog's check on leaving; processEvents
        // then delivers what that queued.
        QTest::keyClick(line, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    void Press(const char* keyEdit, Qt::Key key) {
        // A key edit takes the key into the dialog's KeyBuffer entry for that edit and then moves
        // the focus on.
        TKeyEdit* edit = Key(keyEdit);
        edit->setFocus();
        QTest::keyClick(edit, key);
    }

protected:
    // Removed with its files when the fixture is destroyed.
    QTemporaryDir dir_;
    std::unique_ptr<TApplicationInfo> info_;
    TYesPrompts prompts_;
    std::unique_ptr<TAssignDialog> dialog_;
    // Every ShowError message since SetUp or since a test last cleared the list.
    QStringList shown_;
};

// One round-trip case: name labels the trace, record fills the button, page is the expected
// PageType on opening, change runs on the second opening, and changed lists the field names
// Differences must then report.
struct TRoundTrip {
    const char* name;
    std::function<void(TJoyButton&)> record;
    int page;
    std::function<void(AssignDialogTest&)> change;
    QStringList changed;
};

TEST_F(AssignDialogTest, OkWithoutChangesKeepsTheRecordAndOneControlChangesOneField) {
    // A positive repeat is times per second and a negative one seconds per repeat; the cases use
    // 10, -2.5 and 0.5.
    const auto keyboard = [](float repeat) {
        return [repeat](TJoyButton& b) {
            b.Type = ButtonTypeKeyboard;
            b.Keys[0][0] = 0x41;
            b.Keys[0][1] = 0xA2;
            b.Keys[2][3] = 0x7B;  // hidden behind the Keyboard page, kept by OK
            b.AutoRepeat = repeat;
            b.AutoRepeatDelay = 300;
            b.Toggle = 1;
            b.MouseX = 7;
            b.ClickRight = 1;
            b.Comment = QStringLiteral("jump");
        };
    };
    // Every multi-input record gets 0x41 to 0x44 as the first key of its four inputs and 0x0101 as
    // the second key of input 1. Thresholds 30 and 70 are set only in analog level mode.
    const auto multi = [](std::int32_t mode, std::int32_t delay, std::int32_t hold) {
        return [=](TJoyButton& b) {
            b.Type = ButtonTypeMultiInput;
            b.SwitchMode = mode;
            b.Delay = delay;
            b.HoldDuration = hold;
            if (mode == SwitchAnalogLevel) {
                b.AnalogThreshold1 = 30;
                b.AnalogThreshold2 = 70;
            }
            for (int input = 0; input < 4; ++input) b.Keys[input][0] = 0x41 + input;
            b.Keys[1][1] = 0x0101;
        };
    };
    using T = AssignDialogTest;
    // Each case's change touches one control, and the expected list names exactly one field; the
    // profile switch case uses two steps for its one field.
    const TRoundTrip cases[] = {
        {"unassigned opens on the Keyboard page",
         [](TJoyButton&) {},
         TAssignModel::PageKeyboard,
         [](T& t) { t.Press("Key1", Qt::Key_B); },
         {"Keys"}},
        {"keyboard",
         keyboard(10.0f),
         TAssignModel::PageKeyboard,
         [](T& t) { t.Find<QCheckBox>("cbToggle")->click(); },
         {"Toggle"}},
        {"keyboard, seconds per repeat",
         keyboard(-2.5f),
         TAssignModel::PageKeyboard,
         [](T& t) { t.Type("editAutoRepeatPerSec", QStringLiteral("45")); },
         {"AutoRepeat"}},
        {"rotation of 2",
         multi(SwitchRotate2, 0, 20),
         TAssignModel::PageKeyboard2,
         [](T& t) { t.Press("Key23", Qt::Key_F5); },
         {"Keys"}},
        {"rotation of 3",
         multi(SwitchRotate3, 0, 20),
         TAssignModel::PageKeyboard2,
         [](T& t) { t.Find<QRadioButton>("rbKeyMultiSwitch4")->click(); },
         {"SwitchMode"}},
        {"rotation of 4",
         multi(SwitchRotate4, 0, 20),
         TAssignModel::PageKeyboard2,
         [](T& t) { t.Find<QCheckBox>("cbToggle")->click(); },
         {"Toggle"}},
        {"short and long",
         multi(SwitchShortLong, 600, 90),
         TAssignModel::PageKeyboard2,
         [](T& t) { t.Type("editKeySwitchDelay", QStringLiteral("800")); },
         {"Delay"}},
        {"analog level",
         multi(SwitchAnalogLevel, 0, 20),
         TAssignModel::PageKeyboard2,
         [](T& t) { t.Type("editKeyAnalogThreshold2", QStringLiteral("85")); },
         {"AnalogThreshold2"}},
        {"release switch",
         multi(SwitchOnRelease, 0, 150),
         TAssignModel::PageKeyboard2,
         [](T& t) { t.Type("editMinimumHoldDuration", QStringLiteral("100")); },
         {"HoldDuration"}},
        {"press count",
         multi(SwitchPressCount, 300, 64),
         TAssignModel::PageKeyboard2,
         [](T& t) { t.Type("editKeyRepeatSwitch", QStringLiteral("250")); },
         {"Delay"}},
        {"sequence",
         multi(SwitchSequence, 0, 48),
         TAssignModel::PageKeyboard2,
         [](T& t) { t.Press("Key44", Qt::Key_Escape); },
         {"Keys"}},
        {"mouse",
         [](TJoyButton& b) {
             b.Type = ButtonTypeMouse;
             b.MouseX = -40;
             b.MouseY = 25;
             b.WheelH = 3;
             b.WheelV = -2;
             b.ClickLeft = 1;
             b.Acceleration = 3.0f;
             b.SpeedAdjust = 150;
             b.AutoRepeat = 5.0f;
         },
         TAssignModel::PageMouse,
         [](T& t) {
             // A single step down on the wheel bar changes only WheelV.
             t.Find<QSlider>("tbMouseWheelV")->triggerAction(QSlider::SliderSingleStepSub);
         },
         {"WheelV"}},
        {"mouse, speed only",
         [](TJoyButton& b) {
             b.Type = ButtonTypeMouse;
             b.SpeedAdjust = 50;
         },
         TAssignModel::PageMouse,
         [](T& t) { t.Find<QCheckBox>("cbMouse4")->click(); },
         {"Click4"}},
        {"absolute position",
         [](TJoyButton& b) {
             b.Type = ButtonTypeAbsoluteMouse;
             b.AbsX = 12.5f;
             b.AbsY = 87.25f;
             b.ClickMiddle = 1;
             b.Click5 = 1;
         },
         TAssignModel::PageMouse2,
         [](T& t) { t.Type("editMouseCenterY", QStringLiteral("25.5")); },
         {"AbsY"}},
        {"spring on both axes as read from a file",
         [](TJoyButton& b) {
             b.Type = ButtonTypeAbsoluteMouse;
             b.RangeX = 20;
             b.RangeY = -30;
             b.ClickLeft = 1;
         },
         TAssignModel::PageMouse2,
         [](T& t) { t.Find<QCheckBox>("cbMouseR_2")->click(); },
         {"ClickRight"}},
        {"SHIFT",
         [](TJoyButton& b) {
             b.Type = ButtonTypeShift;
             b.JoystickIndex = 2;
             b.Delay = 700;
         },
         TAssignModel::PageSpecial,
         [](T& t) { t.Find<QComboBox>("cbShiftKey")->setCurrentIndex(3); },
         {"JoystickIndex"}},
        {"profile switch",
         [](TJoyButton& b) {
             b.Type = ButtonTypeProfileSwitch;
             b.ProfileName = QStringLiteral("Beta");
         },
         TAssignModel::PageSpecial,
         [](T& t) {
             // The delayed box is ticked before typing the delay; the case still expects only
             // Delay to differ.
             t.Find<QCheckBox>("cbSwitchProfileDelayed")->click();
             t.Type("editSwitchProfileDelay", QStringLiteral("1500"));
         },
         {"Delay"}},
        {"comment",
         keyboard(0.5f),
         TAssignModel::PageKeyboard,
         [](T& t) {
             // Typing " high" after the existing text changes only Comment.
             QLineEdit* comment = t.Find<QLineEdit>("editComment");
             comment->setFocus();
             QTest::keyClicks(comment, QStringLiteral(" high"));
         },
         {"Comment"}},
    };
    // Each case restarts from Init(0, SlotButton1), so no field from an earlier case leaks into
    // the next.
    for (const TRoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        TJoyButton& button = Button();
        button.Init(0, SlotButton1);
        c.record(button);
        // Prepare runs before the snapshot, so values it derives are already in before when OK's
        // result is compared.
        button.Prepare();
        const TJoyButton before = button;

        // Modified is cleared so the check after the first OK shows that OK marks the profile
        // modified even when no field changed.
        Current().Modified = false;
        Open();
        EXPECT_EQ(dialog_->Model.PageType, c.page);
        // An OK with no change must leave every compared field as before.
        ClickOK();
        EXPECT_FALSE(dialog_->isVisible());
        EXPECT_EQ(Differences(before, button), QStringList());
        EXPECT_TRUE(Current().Modified);

        Open();
        // The second opening reloads from the record that the first OK wrote.
        c.change(*this);
        ClickOK();
        EXPECT_FALSE(dialog_->isVisible());
        EXPECT_EQ(Differences(before, button), c.changed);
        // No message may appear in either opening, including from leaving edits with Tab.
        EXPECT_EQ(shown_, QStringList());
    }
}

TEST_F(AssignDialogTest, CancelAndTheCloseBoxLeaveTheRecordAsItWas) {
    TJoyButton& button = Button();
    button.Type = ButtonTypeMultiInput;
    button.SwitchMode = SwitchAnalogLevel;
    button.Keys[0][0] = 0x41;
    button.AutoRepeat = 4.0f;
    button.Comment = QStringLiteral("keep");
    button.Prepare();
    // A run-time counter set after Prepare; RuntimeDifferences checks that neither way of closing
    // resets it.
    button.RepeatCounter = 9;
    const TJoyButton before = button;
    Current().Modified = false;
    // The Cancel button and a direct close() are both tried with the same edits in between.
    const std::function<void()> closes[] = {[this] { Find<QPushButton>("btnCancel")->click(); },
                                            [this] { dialog_->close(); }};
    for (const auto& close : closes) {
        Open();
        // Clear, a captured key, a page change and a page step on a bar all change the dialog's
        // state, yet none of it may reach the record.
        Find<QPushButton>("btnClear")->click();
        Press("Key11", Qt::Key_Z);
        Find<QTabWidget>("PageControl1")->setCurrentIndex(TAssignModel::PageMouse);
        Find<QSlider>("tbMouseH")->triggerAction(QSlider::SliderPageStepAdd);
        close();
        EXPECT_FALSE(dialog_->isVisible());
        EXPECT_EQ(Differences(before, button), QStringList());
        EXPECT_EQ(RuntimeDifferences(before, button), QStringList());
        // Neither way of closing may mark the profile modified.
        EXPECT_FALSE(Current().Modified);
    }
}

TEST_F(AssignDialogTest, KindThreeWaitsForAPageBeforeOkAndCancel) {
    // A record with no output kind opens on no page, with OK and Cancel disabled until a page is
    // chosen.
    Button().Type = ButtonTypeNoOutput;
    Open();
    EXPECT_EQ(dialog_->Model.PageType, TAssignModel::NoPage);
    EXPECT_FALSE(Find<QPushButton>("btnOK")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>("btnCancel")->isEnabled());
    QTabWidget* pages = Find<QTabWidget>("PageControl1");
    // The tab bar signal is emitted directly, just as a click on the Disabled tab would emit it.
    emit pages->tabBarClicked(TAssignModel::PageDisabled);
    EXPECT_EQ(dialog_->Model.PageType, TAssignModel::PageDisabled);
    ASSERT_TRUE(Find<QPushButton>("btnOK")->isEnabled());
    ClickOK();
    // Choosing the Disabled page and pressing OK stores the disabled kind in place of the
    // no-output kind.
    EXPECT_EQ(Button().Type, ButtonTypeDisabled);
}

// A vertical bar has its minimum at the top: pulled up it stores a negative value, which moves
// the cursor up, and the cursor and wheel labels show a bar pulled up as a positive number.
TEST_F(AssignDialogTest, VerticalBarsHaveTheirMinimumAtTheTop) {
    const struct {
        const char* bar;
        int page;
        const char* label;
        // -1 when the label shows the bar's value negated (cursor and wheel), 1 when it shows it
        // as is (range).
        int labelSign;
        // A pointer to member lets one loop read MouseY, WheelV or RangeY from the same button.
        std::int32_t TJoyButtonAssignment::*field;
        // A fragment the button's GetDescription must contain after Prepare.
        const char* description;
    } cases[] = {
        {"tbMouseV", TAssignModel::PageMouse, "lblMouseV", -1, &TJoyButtonAssignment::MouseY,
         "Mouse: \u2191("},
        {"tbMouseWheelV", TAssignModel::PageMouse, "lblMouseWheelV", -1,
         &TJoyButtonAssignment::WheelV, "Wheel("},
        {"tbMouseAbsRangeY", TAssignModel::PageMouse2, "lblMouseAbsY", 1,
         &TJoyButtonAssignment::RangeY, "\u2191("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bar);
        // A default record each time, so each bar starts from its neutral value.
        Button() = TJoyButton();
        Open();
        Find<QTabWidget>("PageControl1")->setCurrentIndex(c.page);
        // On the Mouse 2 page the range radio is clicked before the range bar is used.
        if (c.page == TAssignModel::PageMouse2) Find<QRadioButton>("rbMouseAbsRange")->click();
        QSlider* bar = Find<QSlider>(c.bar);
        // A click on the groove (left of the tick marks) near its top, then the Up key: both
        // pull the bar up.
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 4, bar->height() / 8));
        // The click near the top must give a negative value, the bar's minimum being at the top.
        const int clicked = bar->value();
        EXPECT_LT(clicked, 0);
        bar->setFocus();
        QTest::keyClick(bar, Qt::Key_Up);
        const int value = bar->value();
        // Up pulls further toward the minimum, so the value drops below the clicked one.
        EXPECT_LT(value, clicked);
        // For example, a value of -3 shows "3" on the cursor and wheel labels and "-3" on the
        // range label.
        EXPECT_EQ(Find<QLabel>(c.label)->text(), QString::number(c.labelSign * value));
        ClickOK();
        // OK stores the bar's value unchanged; only the labels flip the sign.
        EXPECT_EQ(Button().*c.field, value);
        // Prepare runs before GetDescription so the description is built from the stored fields.
        Button().Prepare();
        EXPECT_TRUE(Button().GetDescription().contains(QString::fromUtf8(c.description)))
            << Button().GetDescription().toStdString();
    }
}

TEST_F(AssignDialogTest, PagesStoreTheirKindAsTheKeysAndChoicesSay) {
    struct Case {
        const char* name;
        std::function<void(TJoyButton&)> record;
        std::function<void(AssignDialogTest&)> act;
        std::int32_t type;
    };
    using T = AssignDialogTest;
    // Each case starts from Init, optionally fills the record, acts in the dialog, and expects the
    // kind that OK stores.
    const Case cases[] = {
        {"a key only in Key2 leaves the input unassigned", [](TJoyButton&) {},
         [](T& t) { t.Press("Key1", Qt::Key_A); }, ButtonTypeDisabled},
        {"Keyboard 2 stores kind 7 without any key", [](TJoyButton&) {},
         [](T& t) {
             t.Find<QTabWidget>("PageControl1")->setCurrentIndex(TAssignModel::PageKeyboard2);
         },
         ButtonTypeMultiInput},
        {"Mouse 2 always stores kind 8", [](TJoyButton&) {},
         [](T& t) {
             t.Find<QTabWidget>("PageControl1")->setCurrentIndex(TAssignModel::PageMouse2);
         },
         ButtonTypeAbsoluteMouse},
        {"a neutral Mouse page stores kind 0, acceleration alone too", [](TJoyButton&) {},
         [](T& t) {
             t.Find<QTabWidget>("PageControl1")->setCurrentIndex(TAssignModel::PageMouse);
             t.Find<QSlider>("tbAccelerationFactor")->setValue(20);
         },
         ButtonTypeDisabled},
        {"SHIFT wins over a profile", [](TJoyButton&) {},
         [](T& t) {
             t.Find<QTabWidget>("PageControl1")->setCurrentIndex(TAssignModel::PageSpecial);
             t.Find<QComboBox>("cbShiftKey")->setCurrentIndex(1);
             t.Find<QComboBox>("cbSwitchProfile")->setCurrentIndex(2);
         },
         ButtonTypeShift},
        {"a kind 7 stored from the Keyboard page is kind 1 by its first key",
         [](TJoyButton& b) {
             b.Type = ButtonTypeMultiInput;
             b.SwitchMode = SwitchRotate2;
             b.Keys[0][0] = 0x41;
         },
         [](T& t) {
             t.Find<QTabWidget>("PageControl1")->setCurrentIndex(TAssignModel::PageKeyboard);
             // The Keyboard page shows the first key edit as "Disabled" for this multi-input
             // record, yet the case expects OK to store the keyboard kind.
             EXPECT_EQ(t.Key("Key0")->text(), QStringLiteral("Disabled"));
         },
         ButtonTypeKeyboard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Button().Init(0, SlotButton1);
        c.record(Button());
        Open();
        c.act(*this);
        ClickOK();
        EXPECT_EQ(Button().Type, c.type);
    }
}

TEST_F(AssignDialogTest, ClearThenOkEmptiesEveryKeyAndTheComment) {
    TJoyButton& button = Button();
    button.Type = ButtonTypeKeyboard;
    // The third key of each of the four inputs gets 0x30 to 0x33.
    for (int input = 0; input < 4; ++input) button.Keys[input][2] = 0x30 + input;
    button.Comment = QStringLiteral("gone");
    Open();
    Find<QPushButton>("btnClear")->click();
    // Clear resets the key edits on every page, checked here on the first edit and on the last of
    // the second page.
    EXPECT_EQ(Key("Key0")->text(), QStringLiteral("Disabled"));
    EXPECT_EQ(Key("Key33")->text(), QStringLiteral("Disabled"));
    ClickOK();
    EXPECT_EQ(button.Type, ButtonTypeDisabled);
    // After Clear and OK the record equals a default button, the comment included.
    EXPECT_EQ(Differences(button, TJoyButton()), QStringList());
}

TEST_F(AssignDialogTest, PastedLineBreaksInTheCommentCannotSplitTheProfileLine) {
    Open();
    QLineEdit* comment = Find<QLineEdit>("editComment");
    // setText inserts the breaks, which typing would not.
    comment->setText(QStringLiteral("jump\n[Joystick 1]\r\nAxis1n=1, 41:00:00:00"));
    ClickOK();
    // Each break character becomes one space: "\n" gives one and "\r\n" gives two, so the comment
    // stays on one line.
    EXPECT_EQ(Button().Comment, QStringLiteral("jump [Joystick 1]  Axis1n=1, 41:00:00:00"));
    // The profile is saved and reread to show that the comment's text did not come back as lines
    // of its own.
    ASSERT_TRUE(ConfigFileManager->SaveConfigFile(0));
    TConfigFile reread;
    reread.Load(Dir() + QStringLiteral("Alpha.cfg"));
    // After rereading, slot 0 of joystick 0 is still Disabled, so the text following the breaks
    // did not load as an entry.
    EXPECT_EQ(reread.Joysticks[0].Buttons[0].Type, ButtonTypeDisabled);
    EXPECT_EQ(reread.Joysticks[0].Buttons[SlotButton1].Comment, Button().Comment);
}

TEST_F(AssignDialogTest, KeyEditsCaptureIntoTheirEntryAndMoveTheFocusOn) {
    Open();
    Find<QTabWidget>("PageControl1")->setCurrentIndex(TAssignModel::PageKeyboard2);
    // Key12 writes entry 1, shows the key's name and passes the focus to Key13.
    Press("Key12", Qt::Key_A);
    EXPECT_EQ(dialog_->Model.KeyBuffer[1], 0x41);
    EXPECT_EQ(Key("Key12")->text(), QStringLiteral("A"));
    EXPECT_TRUE(Key("Key13")->hasFocus());
    Press("Key31", Qt::Key_Enter);  // the numeric pad's, from QTest without the keypad flag
    // Entry 8 belongs to Key31, and Enter is stored as 0x0D even without the keypad modifier.
    EXPECT_EQ(dialog_->Model.KeyBuffer[8], 0x0D);

    // Enter and Esc are keys of the key edit; a held one never presses OK or closes.
    Find<QTabWidget>("PageControl1")->setCurrentIndex(TAssignModel::PageKeyboard);
    // Return and Escape are each taken by Key0, which then passes the focus to OK.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        Press("Key0", key);
        QPushButton* ok = Find<QPushButton>("btnOK");
        ASSERT_TRUE(ok->hasFocus());
        // The last constructor argument marks the event as auto-repeated, like a key still held
        // after the edit took it.
        QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(ok, &repeat);
        EXPECT_TRUE(dialog_->isVisible());
    }
    // Escape, taken last, replaced Return in entry 0.
    EXPECT_EQ(dialog_->Model.KeyBuffer[0], 0x1B);

    // Tab moves on from a key edit without taking the key.
    Key("Key1")->setFocus();
    QTest::keyClick(Key("Key1"), Qt::Key_Tab);
    EXPECT_TRUE(Key("Key2")->hasFocus());
    // Entry 1 still holds the 0x41 written through Key12, so Tab stored nothing.
    EXPECT_EQ(dialog_->Model.KeyBuffer[1], 0x41);
}

// No button is the dialog's default: Enter in an edit presses nothing, so no key changes and the
// dialog stays open. Nor is there a cancel key: Esc reaches whatever has the focus, and only a key
// edit takes it. Enter presses the button that has the focus, as Space does.
TEST_F(AssignDialogTest, EnterAndEscapeOutsideTheKeyEditsChangeNothingAndCloseNothing) {
    using T = AssignDialogTest;
    // Types text into an edit without leaving it, so the edit keeps the focus for the key under
    // test.
    const auto typeInto = [](const char* edit, const char* text) {
        return [=](T& t) {
            QLineEdit* line = t.Find<QLineEdit>(edit);
            line->setFocus();
            QTest::keyClicks(line, QString::fromLatin1(text));
        };
    };
    // Ticks a box first, then types into the edit that belongs with it.
    const auto tickThenType = [typeInto](const char* box, const char* edit, const char* text) {
        return [=](T& t) {
            t.Find<QCheckBox>(box)->click();
            typeInto(edit, text)(t);
        };
    };
    const auto focusOn = [](const char* name) {
        return [=](T& t) { t.Find<QWidget>(name)->setFocus(); };
    };
    const struct {
        const char* name;
        int page;
        std::function<void(T&)> focus;
        Qt::Key key;
    } cases[] = {
        {"times per second", TAssignModel::PageKeyboard,
         tickThenType("cbAutoRepeat", "editAutoRepeatPerSec", "5"), Qt::Key_Return},
        {"seconds per repeat, numeric pad Enter", TAssignModel::PageKeyboard,
         tickThenType("cbAutoRepeat", "editAutoRepeatPeriod", "2"), Qt::Key_Enter},
        {"special key list", TAssignModel::PageKeyboard, focusOn("cbKeySelect"), Qt::Key_Return},
        {"key number list", TAssignModel::PageKeyboard, focusOn("cbKeyNum"), Qt::Key_Return},
        {"switch delay", TAssignModel::PageKeyboard2,
         [](T& t) {
             t.Find<QRadioButton>("rbKeyDelayedSwitch")->click();
             t.Find<QLineEdit>("editKeySwitchDelay")->setFocus();
         },
         Qt::Key_Return},
        {"centre", TAssignModel::PageMouse2, typeInto("editMouseCenterX", "2"), Qt::Key_Return},
        {"SHIFT delay", TAssignModel::PageSpecial,
         tickThenType("cbShiftKeyDelayed", "editShiftKeyDelay", "9"), Qt::Key_Return},
        {"Escape on OK", TAssignModel::PageKeyboard, focusOn("btnOK"), Qt::Key_Escape},
        {"Escape on Cancel", TAssignModel::PageKeyboard, focusOn("btnCancel"), Qt::Key_Escape},
        {"Escape in the comment", TAssignModel::PageKeyboard, focusOn("editComment"),
         Qt::Key_Escape},
        {"Escape on a bar", TAssignModel::PageMouse, focusOn("tbMouseH"), Qt::Key_Escape},
    };
    // Each case starts from a default record with Modified cleared, and the dialog is closed with
    // Cancel before the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Button() = TJoyButton();
        const TJoyButton before = Button();
        Current().Modified = false;
        Open();
        Find<QTabWidget>("PageControl1")->setCurrentIndex(c.page);
        c.focus(*this);
        // The key goes to whatever widget has the focus after the case's focus step.
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, c.key);
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog_->isVisible());
        // All 16 entries must still be zero, so no key edit took the key.
        EXPECT_EQ(dialog_->Model.KeyBuffer, (std::array<std::int32_t, 16>{}));
        EXPECT_EQ(Differences(before, Button()), QStringList());
        EXPECT_FALSE(Current().Modified);
        Find<QPushButton>("btnCancel")->click();
    }

    // A key taken by the first key edit moves the focus to OK, which Enter then presses.
    Open();
    Press("Key0", Qt::Key_A);
    ASSERT_TRUE(Find<QPushButton>("btnOK")->hasFocus());
    // Return on the focused OK button presses it, closing the dialog and storing the key.
    QTest::keyClick(Find<QPushButton>("btnOK"), Qt::Key_Return);
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(Button().Type, ButtonTypeKeyboard);
    EXPECT_EQ(Button().Keys[0][0], 0x41);
}

TEST_F(AssignDialogTest, SpecialKeysThroughTheListAndTheMenu) {
    Open();
    QComboBox* select = Find<QComboBox>("cbKeySelect");
    QComboBox* number = Find<QComboBox>("cbKeyNum");
    // Row 0 must be "Mouse Up" for the numbers below to hold.
    ASSERT_EQ(select->itemText(0), QStringLiteral("Mouse Up"));
    select->setCurrentIndex(0);
    number->setCurrentIndex(1);
    Find<QPushButton>("btnKeyAssign")->click();
    // Row 0 with key number index 1 writes 0x0400 into entry 1 and passes the focus to Key1.
    EXPECT_EQ(dialog_->Model.KeyBuffer[1], 0x0400);
    EXPECT_TRUE(Key("Key1")->hasFocus());

    // Typed text that names no row assigns nothing.
    select->setEditText(QStringLiteral("Mouse"));
    number->setCurrentIndex(2);
    Find<QPushButton>("btnKeyAssign")->click();
    EXPECT_EQ(dialog_->Model.KeyBuffer[2], 0);

    // The popup of Key31 writes entry 8.
    dialog_->Model.KeyBuffer[8] = 0x41;
    // The popup's "Clear" action empties the entry of the key edit that owns the menu.
    for (QAction* action : Key("Key31")->SpecialKeyMenu()->actions()) {
        if (action->text() == QStringLiteral("Clear")) action->trigger();
    }
    EXPECT_EQ(dialog_->Model.KeyBuffer[8], 0);
    EXPECT_EQ(Key("Key31")->text(), QStringLiteral("Disabled"));
}

TEST_F(AssignDialogTest, InvalidNumbersAreRefusedWithTheirMessageAndTheDialogStaysOpen) {
    TJoyButton& button = Button();
    button.Type = ButtonTypeShift;
    button.JoystickIndex = 1;
    button.Delay = 500;
    const TJoyButton before = button;
    Current().Modified = false;
    Open();

    // Too large for the SHIFT delay: leaving the edit shows the message and returns the focus to
    // the edit.
    Type("editShiftKeyDelay", QStringLiteral("99999999999"));
    QLineEdit* delay = Find<QLineEdit>("editShiftKeyDelay");
    // The message is waited for, because it can arrive after Type has returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown_.isEmpty(); }, EventLimitMs));
    EXPECT_EQ(shown_, QStringList{"Error: 99999999999 is not a valid number"});
    EXPECT_TRUE(delay->hasFocus());

    shown_.clear();
    // OK checks the edit again and shows the same message, and it stores nothing.
    ClickOK();
    EXPECT_EQ(shown_, QStringList{"Error: 99999999999 is not a valid number"});
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_EQ(Differences(before, button), QStringList());
    EXPECT_FALSE(Current().Modified);

    // Typed signs and letters never reach a digits-only edit.
    Type("editShiftKeyDelay", QStringLiteral("-7x5"));
    // The minus sign and the letter are dropped as they are typed.
    EXPECT_EQ(delay->text(), QStringLiteral("75"));

    shown_.clear();
    Find<QTabWidget>("PageControl1")->setCurrentIndex(TAssignModel::PageMouse2);
    // The centre must lie between 0.0 and 100.0, so 150 is refused with that message.
    Type("editMouseCenterX", QStringLiteral("150"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown_.isEmpty(); }, EventLimitMs));
    EXPECT_EQ(shown_, QStringList{"Error: Please enter a number between 0.0 and 100.0"});
    EXPECT_TRUE(Find<QLineEdit>("editMouseCenterX")->hasFocus());
    shown_.clear();
    ClickOK();
    EXPECT_EQ(shown_, QStringList{"Error: Please enter a number between 0.0 and 100.0"});
    EXPECT_TRUE(dialog_->isVisible());
}

TEST_F(AssignDialogTest, TheHoldEditTakesDigitsOnlyThoughItIsNotCheckedWhenLeft) {
    Button().Type = ButtonTypeMultiInput;
    Button().SwitchMode = SwitchOnRelease;
    Button().HoldDuration = 20;
    Open();
    Find<QTabWidget>("PageControl1")->setCurrentIndex(TAssignModel::PageKeyboard2);
    Type("editMinimumHoldDuration", QStringLiteral("-1x5"));
    // Only the digits "15" remain, and leaving the edit shows no message.
    EXPECT_EQ(Find<QLineEdit>("editMinimumHoldDuration")->text(), QStringLiteral("15"));
    EXPECT_TRUE(shown_.isEmpty());
}

TEST_F(AssignDialogTest, AutoRepeatEditsBoundTheValueAndEmptyOnesTurnItOff) {
    Button().Type = ButtonTypeKeyboard;
    Button().Keys[0][0] = 0x41;
    Button().AutoRepeat = 10.0f;
    Open();
    QLineEdit* perSecond = Find<QLineEdit>("editAutoRepeatPerSec");
    QLineEdit* period = Find<QLineEdit>("editAutoRepeatPeriod");
    EXPECT_EQ(perSecond->text(), QStringLiteral("10"));

    Type("editAutoRepeatPerSec", QStringLiteral("45"));
    // 45 per second is lowered to 30, the edit's upper bound.
    EXPECT_EQ(perSecond->text(), QStringLiteral("30"));
    EXPECT_FLOAT_EQ(dialog_->Model.AutoRepeatValue, 30.0f);

    Type("editAutoRepeatPeriod", QStringLiteral("0.01"));
    // 0.01 seconds is raised to 0.033. The per-second edit is emptied and the value turns
    // negative, which marks it as seconds per repeat.
    EXPECT_EQ(period->text(), QStringLiteral("0.033"));
    EXPECT_TRUE(perSecond->text().isEmpty());
    EXPECT_FLOAT_EQ(dialog_->Model.AutoRepeatValue, -0.033f);

    Type("editAutoRepeatPeriod", QStringLiteral("1e1x"));  // the letters are not typed
    // "1e1x" keeps only its digits, giving "11".
    EXPECT_EQ(period->text(), QStringLiteral("11"));

    Type("editAutoRepeatPeriod", QString());
    // An empty period edit unticks auto-repeat and sets the value to 0, and OK stores that 0.
    EXPECT_FALSE(Find<QCheckBox>("cbAutoRepeat")->isChecked());
    EXPECT_FLOAT_EQ(dialog_->Model.AutoRepeatValue, 0.0f);
    ClickOK();
    EXPECT_EQ(Button().AutoRepeat, 0.0f);
}

TEST_F(AssignDialogTest, SharedStripFollowsThePageAndTheMode) {
    Open();
    QTabWidget* pages = Find<QTabWidget>("PageControl1");
    QWidget* strip = Find<QWidget>("groupCommon");
    // The shared strip's expected state for each page; on Keyboard 2 it depends on the mode radio
    // clicked.
    const struct {
        int page;
        const char* radio;
        bool shown;
    } cases[] = {
        {TAssignModel::PageDisabled, nullptr, false},
        {TAssignModel::PageKeyboard, nullptr, true},
        {TAssignModel::PageKeyboard2, "rbKeyMultiSwitch3", true},
        {TAssignModel::PageKeyboard2, "rbKeyAnalogSwitch", false},
        {TAssignModel::PageMouse, nullptr, true},
        {TAssignModel::PageMouse2, nullptr, false},
        {TAssignModel::PageSpecial, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        pages->setCurrentIndex(c.page);
        if (c.radio) Find<QRadioButton>(c.radio)->click();
        // Visibility and enablement must agree in every case.
        EXPECT_EQ(strip->isVisible(), c.shown);
        EXPECT_EQ(strip->isEnabled(), c.shown);
    }
    // Columns 3 and 4 follow the mode.
    Find<QRadioButton>("rbKeyAnalogSwitch")->click();
    // In analog level mode Key31 stays enabled while Key41 is disabled.
    EXPECT_TRUE(Key("Key31")->isEnabled());
    EXPECT_FALSE(Key("Key41")->isEnabled());
    Find<QRadioButton>("rbKeyRepeatSwitch")->click();
    // In the repeat-switch mode the fourth column's last edit Key44 is enabled.
    EXPECT_TRUE(Key("Key44")->isEnabled());
}

TEST_F(AssignDialogTest, ShiftListOffersOnlyTheJoysticksAfterTheEditedOne) {
    // Joystick index 3 is the last of Alpha's four, so no joystick follows it.
    Open(3);
    QComboBox* shift = Find<QComboBox>("cbShiftKey");
    EXPECT_EQ(shift->count(), 1);
    EXPECT_EQ(shift->itemText(0), QStringLiteral("Disabled"));
    dialog_->hide();
    Open(1);
    // From joystick index 1 the list holds "Disabled" and the two joysticks after it, ending at
    // "Joystick 4".
    EXPECT_EQ(shift->count(), 3);
    EXPECT_EQ(shift->itemText(2), QStringLiteral("Joystick 4"));
    QComboBox* profiles = Find<QComboBox>("cbSwitchProfile");
    // Three profile entries: the first, then Alpha and Beta.
    EXPECT_EQ(profiles->count(), 3);
    EXPECT_EQ(profiles->itemText(1), QStringLiteral("Alpha"));
}

// A switch while the dialog is open does not move the edit into the new profile.
TEST_F(AssignDialogTest, OkWritesIntoTheProfileItWasOpenedForAndDropsTheEditWhenItIsGone) {
    // Alpha's object is kept so its fields can be checked after Beta becomes current.
    TConfigFile* alpha = ConfigFileManager->CurrentConfig;
    Open();
    Press("Key0", Qt::Key_Q);
    // Switching to Beta while the dialog still holds a captured Q.
    ASSERT_EQ(ConfigFileManager->LoadConfigFile(1, true), 0);
    TConfigFile* beta = ConfigFileManager->CurrentConfig;
    ASSERT_NE(alpha, beta);
    ClickOK();
    // 0x51, the captured Q, lands in Alpha, the profile the dialog was opened for.
    EXPECT_EQ(alpha->Joysticks[0].Buttons[SlotButton1].Keys[0][0], 0x51);
    EXPECT_EQ(beta->Joysticks[0].Buttons[SlotButton1].Type, ButtonTypeDisabled);
    // Beta stays untouched and unmodified.
    EXPECT_FALSE(beta->Modified);
    // Alpha is not current, so nothing else would write it: it is in its file already.
    TConfigFile reread;
    reread.Load(Dir() + QStringLiteral("Alpha.cfg"));
    EXPECT_EQ(reread.Joysticks[0].Buttons[SlotButton1].Keys[0][0], 0x51);

    // Deleted while open: the edit is dropped with a message, and Beta stays as it was.
    ASSERT_EQ(ConfigFileManager->LoadConfigFile(0, false), 0);
    Open();
    Press("Key0", Qt::Key_W);
    // Alpha is deleted while the dialog holds a captured W.
    ASSERT_TRUE(ConfigFileManager->DeleteConfigFile(0));
    ClickOK();
    // OK closes the dialog with one message and writes nowhere.
    EXPECT_FALSE(dialog_->isVisible());
    ASSERT_EQ(shown_.size(), 1);
    EXPECT_TRUE(shown_[0].startsWith(QStringLiteral("Error: The profile \"Alpha\" was deleted")));
    // The profile current after the deletion keeps a disabled, unmodified entry.
    EXPECT_EQ(ConfigFileManager->CurrentConfig->Joysticks[0].Buttons[SlotButton1].Type,
              ButtonTypeDisabled);
    EXPECT_FALSE(ConfigFileManager->CurrentConfig->Modified);
}
// Files can carry names that a profile-switch entry could not give back as they are.
TEST_F(AssignDialogTest, ProfileSwitchToANameTheEntryCannotHoldIsRefused) {
    // A quote, a doubled "#" and a leading space; the dialog refuses each of these names.
    const QStringList refused = {QStringLiteral("Say \"hi\""), QStringLiteral("A##B"),
                                 QStringLiteral(" Padded")};
    for (const QString& name : refused) {
        ASSERT_TRUE(TConfigFile().Save(Dir() + name + QStringLiteral(".cfg")));
    }
    // The manager is rebuilt so its Init lists the files saved just above.
    delete ConfigFileManager;
    ConfigFileManager = new TConfigFileManager(&prompts_);
    ConfigFileManager->Init();
    const TJoyButton before = Button();
    Current().Modified = false;
    Open();
    Find<QTabWidget>("PageControl1")->setCurrentIndex(TAssignModel::PageSpecial);
    QComboBox* profiles = Find<QComboBox>("cbSwitchProfile");
    for (const QString& name : refused) {
        shown_.clear();
        profiles->setCurrentIndex(profiles->findText(name));
        // Each name must be in the list, past its first entry.
        ASSERT_GT(profiles->currentIndex(), 0) << name.toStdString();
        ClickOK();
        // The refusal's caption is "Error!", unlike the "Error" of the other messages.
        EXPECT_EQ(shown_, QStringList{QStringLiteral("Error!: ") + name +
                                      QStringLiteral(" is an invalid name.")});
        // The dialog stays open, with the record and Modified unchanged.
        EXPECT_TRUE(dialog_->isVisible());
        EXPECT_EQ(Differences(before, Button()), QStringList());
        EXPECT_FALSE(Current().Modified);
    }

    shown_.clear();
    // A plain name is accepted: no message, and the record becomes a profile switch to Beta.
    profiles->setCurrentIndex(profiles->findText(QStringLiteral("Beta")));
    ClickOK();
    EXPECT_EQ(shown_, QStringList());
    EXPECT_EQ(Button().Type, ButtonTypeProfileSwitch);
    EXPECT_EQ(Button().ProfileName, QStringLiteral("Beta"));
}

}  // namespace
