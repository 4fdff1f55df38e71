/*
 * Drives the mapper's main window through its options page, button list, joystick tabs, wizard and
 * dialogs with simulated input, and checks what each action writes into the current configuration,
 * the button rows and the files on disk. A single QApplication lives for the whole run through a
 * global test environment. The fixture opens a fresh window per test over profiles written
 * beforehand with WriteProfile. Modal windows are answered by TModalAnswers, which polls for the
 * active modal widget and hands each one to the next queued answer; it must be created before the
 * step that opens the windows and destroyed after it, and its destructor checks that every answer
 * was used.
 */
#include "AppInfo.h"
#include "ButtonAliasDlg.h"
#include "ConfigFile.h"
#include "ConfigFileManager.h"
#include "DeviceConfigDlg.h"
#include "Eventimpl.h"
#include "KeyEdit.h"
#include "Main.h"
#include "Timer.h"
#include "WzrdDlg.h"
#include "platform/input/VirtualDevices.h"
#include "platform/output/RecordingSynthesizer.h"
#include "tests/mapper/MainWindowTest.h"
#include "tests/support/EventLimit.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

// Texts in failure messages.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// One application for the whole run, gone before the program's static objects are: the file
// dialog leaves clean-up work that must run while Qt is still whole.
class TApplicationEnvironment : public ::testing::Environment {
public:
    // Runs once before the first test, as the environment registered with Google Test below.
    void SetUp() override {
        // QApplication keeps references to argc and argv for its whole life, so both are static
        // rather than locals of SetUp.
        static int argc = 1;
        static char name[] = "optionspage_test";
        static char* argv[] = {name, nullptr};
        App = std::make_unique<QApplication>(argc, argv);
    }
    // Destroys the application after the last test, while Qt's own static state is still intact.
    void TearDown() override { App.reset(); }

private:
    // Owner of the one application; empty before SetUp and after TearDown.
    std::unique_ptr<QApplication> App;
};

// Registering at static initialisation hands ownership of the environment to Google Test, which
// calls SetUp and TearDown around the whole run; the pointer itself is never read.
[[maybe_unused]] ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new TApplicationEnvironment);

// Answers the modal windows that open while a step runs, in order: each answer gets the
// window once it is active and must close it. A window shown again is a new question.
class TModalAnswers : public QObject {
public:
    using TAnswer = std::function<void(QWidget* window)>;

    // The answers are queued in call order, and polling starts at once so that a modal loop
    // entered by the next step is still served by this object's timer.
    explicit TModalAnswers(std::vector<TAnswer> answers)
        : pending_(answers.begin(), answers.end()) {
        // Polls every 5 ms; a modal dialog runs its own event loop, and the timer keeps firing
        // inside it.
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }
    // An answer left in the queue means an expected window never opened during the scope.
    ~TModalAnswers() { EXPECT_TRUE(pending_.empty()) << pending_.size() << " windows never came"; }

protected:
    // Watches only the window last answered, so that its hiding frees the way for the next
    // question.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Once hidden, the window is forgotten; if it is shown again, Poll treats it as a new
        // window and takes the next answer.
        if (watched == answered_ && event->type() == QEvent::Hide) {
            answered_->removeEventFilter(this);
            answered_ = nullptr;
        }
        // Never consumes the event, so the window hides as usual.
        return false;
    }

private:
    // Either reports a window that outlived its answer or gives a newly active modal window the
    // next queued answer.
    void Poll() {
        QWidget* window = QApplication::activeModalWidget();
        // The same window still modal after EventLimitMs since its answer means the answer did not
        // close it; closing it here keeps the test from hanging in the modal loop.
        if (window != nullptr && window == answered_ && since_.elapsed() > EventLimitMs) {
            ADD_FAILURE() << "an answered window stayed open";
            window->close();
            return;
        }
        // Waits until the modal window is also the active window, so keys and focus checks inside
        // the answer reach it; with no answers left, extra windows are left alone.
        if (window == nullptr || window == answered_ || pending_.empty() ||
            !window->isActiveWindow()) {
            return;
        }
        // Marked before the answer runs, so a poll during the answer's own event processing does
        // not answer the same window twice.
        answered_ = window;
        window->installEventFilter(this);
        since_.start();
        TAnswer answer = pending_.front();
        pending_.pop_front();
        // The answer is popped before it is called, so a failed ASSERT inside it still counts as
        // used.
        answer(window);
    }

    // Answers not yet given, front first.
    std::deque<TAnswer> pending_;
    QTimer timer_;
    // QPointer turns null if the answered window is deleted, so a destroyed window is never
    // dereferenced here.
    QPointer<QWidget> answered_;
    // Started at each answer; measures how long the answered window has stayed open.
    QElapsedTimer since_;
};

// A message box whose text is kept, answered with the given button.
TModalAnswers::TAnswer Box(QString* text, QMessageBox::StandardButton button = QMessageBox::Ok) {
    // The text is stored as "title: text", the form the tests compare against; a null text pointer
    // skips storing.
    return [text, button](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        ASSERT_NE(box, nullptr);
        if (text != nullptr) *text = box->windowTitle() + QStringLiteral(": ") + box->text();
        // Clicking the named standard button closes the box with that result; the box must offer
        // that button.
        box->button(button)->click();
    };
}

// The wizard's prompt: the row it names is kept, then the user acts.
TModalAnswers::TAnswer Wizard(std::vector<QString>* prompts,
                              std::function<void(TWizardDialog&)> act) {
    // Fails the answer if the window is not a wizard dialog.
    return [prompts, act](QWidget* window) {
        auto* dialog = qobject_cast<TWizardDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        // The wizard takes its key from the focused edit, so acting before Edit1 has focus could
        // send the key elsewhere.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->Edit1->hasFocus(); }, EventLimitMs));
        // The label names the row being asked for; prompts collects one entry per wizard window in
        // order.
        prompts->push_back(dialog->lblExplanation->text());
        act(*dialog);
    };
}

// Sends the key to the wizard's native window, as a user's key press would arrive.
std::function<void(TWizardDialog&)> Press(Qt::Key key) {
    return [key](TWizardDialog& dialog) { QTest::keyClick(dialog.windowHandle(), key); };
}

// A main window over its own configuration folder, shown and active.
class OptionsPageTest : public MainWindowTest {
protected:
    // Replaces any earlier window with a new one and waits until it is active, so the keys and
    // focus checks that follow reach it.
    TMainForm& Open() {
        form_ = std::make_unique<TMainForm>();
        form_->show();
        form_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form_.get(), EventLimitMs));
        return *form_;
    }
    TMainForm& OpenOptions() {
        TMainForm& form = Open();
        // The options page is the last tab of tcJoystick, after one tab per joystick; the tests
        // later check the index stays there.
        form.tcJoystick->setCurrentIndex(form.tcJoystick->count() - 1);
        return form;
    }
    // The configuration the manager holds as current at the moment of the call; a profile switch
    // changes what this returns.
    TConfigFile& Current() { return *ConfigFileManager->CurrentConfig; }
    // Counts the rows of the button list shown for the current tab.
    int Rows() const { return form_->lvButtonList->topLevelItemCount(); }
    void SelectRow(int row) {
        form_->lvButtonList->setCurrentItem(form_->lvButtonList->topLevelItem(row));
    }
    // Types into an edit of the page and moves on with Tab, as the user leaves it. After a box
    // closed, the window manager gives the window back the focus in its own time, on a loaded
    // machine after the next step began; a user would click the window first, and so does this.
    void TypeAndLeave(QLineEdit* edit, const QString& text) {
        // Activating first means the focus set next lands in this window and not in a closing box.
        edit->window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(edit->window(), EventLimitMs));
        edit->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, EventLimitMs));
        // Selecting all and erasing clears the edit even when the new text is empty, as in the
        // empty-input case.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        // Tab leaves the edit, which is when the page checks and stores the value.
        QTest::keyClick(edit, Qt::Key_Tab);
    }
};

// A default configuration with only the joystick count set; two joysticks unless given.
TConfigFile Profile(int joysticks = 2) {
    TConfigFile profile;
    profile.NumberOfJoysticks = joysticks;
    return profile;
}

// Makes the button a keyboard button and fills the first key set from index 0 in the given order;
// later entries and the other key sets are left as they were.
void AssignKeys(TJoyButton& button, std::initializer_list<std::int32_t> keys) {
    button.Type = ButtonTypeKeyboard;
    int k = 0;
    for (const std::int32_t key : keys) button.Keys[0][k++] = key;
}

// Loading must show every stored option and leave the profile unmodified, even where a value has
// no matching control.
TEST_F(OptionsPageTest, LoadingShowsTheProfileAndWritesNothing) {
    TConfigFile profile = Profile(3);
    profile.NumberOfButtons = 12;
    profile.DisplayMode = 3;
    profile.UseDiagonalInput = true;
    profile.UsePOV8Way = false;
    profile.Threshold = 25;
    profile.Threshold2 = 1000;
    profile.KeySendMode = 3;
    profile.SoundFile = QStringLiteral("snd/go.wav");
    WriteProfile(QStringLiteral("Loaded"), profile);
    TMainForm& form = OpenOptions();

    EXPECT_EQ(form.editNumJoystick->text(), "3");
    EXPECT_EQ(form.editNumButtons->text(), "12");
    EXPECT_EQ(form.cbAxisDisplayMode->currentIndex(), 3);
    EXPECT_TRUE(form.cbUseDiagonalInput->isChecked());
    EXPECT_FALSE(form.cbUsePOV8Way->isChecked());
    // The slider shows tenths of the stored threshold, cut down: 25 shows as 2 and 1000 as 100.
    EXPECT_EQ(form.tbThreshold1->value(), 2);
    EXPECT_EQ(form.lblThreshold1->text(), "2 %");
    EXPECT_EQ(form.tbThreshold2->value(), 100);
    EXPECT_EQ(form.lblThreshold2->text(), "100 %");
    // Key send mode 3 has no entry, so the combo box shows nothing, while the stored 3 stays
    // untouched.
    EXPECT_EQ(form.cbKeySendMode->currentIndex(), -1);  // no item for mode 3
    EXPECT_TRUE(form.cbPlaySound->isChecked());
    EXPECT_EQ(form.editSoundFile->text(), "snd/go.wav");
    // A non-empty sound file checks the sound box and enables its edit; the empty image file
    // leaves the image controls disabled.
    EXPECT_TRUE(form.editSoundFile->isEnabled());
    EXPECT_FALSE(form.cbShowProfileImage->isChecked());
    EXPECT_FALSE(form.editImageFile->isEnabled());
    EXPECT_FALSE(form.btnImageFile->isEnabled());

    // Showing the values must not count as editing them.
    EXPECT_FALSE(Current().Modified);
    EXPECT_EQ(Current().Threshold, 25);
    EXPECT_EQ(Current().KeySendMode, 3);
}

// The cases run in order on one window and each keeps what the earlier ones set, so the expected
// row counts include earlier choices such as diagonals staying on.
TEST_F(OptionsPageTest, EachControlStoresItsField) {
    TConfigFile profile = Profile();
    profile.DisplayMode = 0;
    profile.NumberOfButtons = 2;
    WriteProfile(QStringLiteral("Options"), profile);
    TMainForm& form = OpenOptions();
    const struct {
        const char* name;
        std::function<void()> act;
        std::function<bool(const TConfigFile&)> stored;
        int rows;  // -1: not checked
    } cases[] = {
        {"stick and hat", [&] { form.cbAxisDisplayMode->setCurrentIndex(1); },
         [](const TConfigFile& p) { return p.DisplayMode == 1; }, 4 + 4 + 2},
        {"diagonals", [&] { form.cbUseDiagonalInput->click(); },
         [](const TConfigFile& p) { return p.UseDiagonalInput; }, 4 + 4 + 4 + 2},
        {"8-way hat", [&] { form.cbUsePOV8Way->click(); },
         [](const TConfigFile& p) { return p.UsePOV8Way; }, 4 + 4 + 8 + 2},
        {"all axes", [&] { form.cbAxisDisplayMode->setCurrentIndex(3); },
         [](const TConfigFile& p) { return p.DisplayMode == 3; }, 56 + 2},
        {"threshold 1", [&] { form.tbThreshold1->setValue(35); },
         [](const TConfigFile& p) { return p.Threshold == 350; }, -1},
        {"threshold 2", [&] { form.tbThreshold2->setValue(100); },
         [](const TConfigFile& p) { return p.Threshold2 == 1000; }, -1},
        {"scan codes", [&] { form.cbKeySendMode->setCurrentIndex(2); },
         [](const TConfigFile& p) { return p.KeySendMode == 2; }, -1},
    };
    // Each case clears Modified first, so the check after it proves that this control alone marked
    // the profile.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Current().Modified = false;
        c.act();
        EXPECT_TRUE(c.stored(Current()));
        EXPECT_TRUE(Current().Modified);
        // Row counts are checked only for the cases that rebuild the button list.
        if (c.rows >= 0) {
            EXPECT_EQ(Rows(), c.rows);
        }
        // The page stays shown through the rebuild.
        EXPECT_EQ(form.PageControl1->currentIndex(), 1);
        EXPECT_EQ(form.tcJoystick->currentIndex(), form.tcJoystick->count() - 1);
    }
    EXPECT_EQ(form.lblThreshold1->text(), "35 %");
}

// An out-of-range or non-numeric entry must raise an error box, leave the stored value alone and
// return the focus to the edit; a valid one is stored.
TEST_F(OptionsPageTest, NumberEditsRefuseWhatIsOutOfRangeAndKeepTheFocus) {
    WriteProfile(QStringLiteral("Numbers"), Profile());
    TMainForm& form = OpenOptions();
    const QString range = QStringLiteral("Error: Please input a number between 1 and 32.");
    const struct {
        const char* name;
        QLineEdit* edit;
        const char* typed;
        QString box;  // empty: accepted
        // Pointer to the configuration field the edit writes, read back through Current().*field.
        std::int32_t TConfigFile::*field;
        std::int32_t stored;
    } cases[] = {
        {"no buttons", form.editNumButtons, "0", range, &TConfigFile::NumberOfButtons, 32},
        {"too many buttons", form.editNumButtons, "33", range, &TConfigFile::NumberOfButtons, 32},
        {"not a number", form.editNumButtons, "1x",
         QStringLiteral("Error: '1x' is not a valid integer value."), &TConfigFile::NumberOfButtons,
         32},
        {"empty", form.editNumJoystick, "",
         QStringLiteral("Error: '' is not a valid integer value."), &TConfigFile::NumberOfJoysticks,
         2},
        {"too many joysticks", form.editNumJoystick, "40", range, &TConfigFile::NumberOfJoysticks,
         2},
        {"sixteen buttons", form.editNumButtons, "16", {}, &TConfigFile::NumberOfButtons, 16},
        {"three joysticks", form.editNumJoystick, "3", {}, &TConfigFile::NumberOfJoysticks, 3},
    };
    // Cases run in order; rejected entries leave 32 buttons and 2 joysticks stored until the two
    // accepted cases change them to 16 and 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString shown;
        {
            std::vector<TModalAnswers::TAnswer> answers;
            // Only rejected entries expect a box; an accepted one gets no answers, so an
            // unexpected box would find none and stay open.
            if (!c.box.isEmpty()) answers.push_back(Box(&shown));
            // Created before typing, so the box raised when the edit is left is answered.
            TModalAnswers boxes(std::move(answers));
            TypeAndLeave(c.edit, QString::fromLatin1(c.typed));
            if (!c.box.isEmpty()) {
                // The box may open after the Tab returns, so the test waits for the answer to
                // record its text before the scope's destructor checks the queue.
                EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, EventLimitMs));
            }
        }
        EXPECT_EQ(shown, c.box);
        // A rejected entry must keep the earlier value, such as 32 buttons after 0, 33 or "1x".
        EXPECT_EQ(Current().*c.field, c.stored);
        if (c.box.isEmpty()) {
            EXPECT_TRUE(Current().Modified);
        } else {
            // The edit gets the focus back: the window's focus, whether or not the window
            // manager has made the window active again yet.
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return form.focusWidget() == c.edit; }, EventLimitMs));
            // Escape puts the stored number back.
            QTest::keyClick(c.edit, Qt::Key_Escape);
            // After Escape the edit shows the stored number again, such as "32" or "2".
            EXPECT_EQ(c.edit->text(), QString::number(c.stored));
        }
    }
    // With 16 buttons stored, the list shows three groups of four rows plus one row per button.
    EXPECT_EQ(Rows(), 4 + 4 + 4 + 16);
    EXPECT_EQ(form.tcJoystick->count(), 3 + 1);
    // Only digits reach the joystick count.
    form.editNumJoystick->setFocus();
    form.editNumJoystick->selectAll();
    QTest::keyClicks(form.editNumJoystick, QStringLiteral("a7"));
    // Typing "a7" leaves "7": the letter never reaches the edit.
    EXPECT_EQ(form.editNumJoystick->text(), "7");
}

// Return in a number edit stores the value and moves the focus away, as Tab does.
TEST_F(OptionsPageTest, EnterMovesOnAndStoresTheNumber) {
    WriteProfile(QStringLiteral("Enter"), Profile());
    TMainForm& form = OpenOptions();
    form.editNumButtons->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.editNumButtons->hasFocus(); }, EventLimitMs));
    form.editNumButtons->selectAll();
    QTest::keyClicks(form.editNumButtons, QStringLiteral("5"));
    QTest::keyClick(form.editNumButtons, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Current().NumberOfButtons == 5; }, EventLimitMs));
    // The focus has moved off the edit once Return was handled.
    EXPECT_FALSE(form.editNumButtons->hasFocus());
}

// The sound box clears and restores the stored sound file, the file dialog stores names relative
// to the configuration folder when it can, and a typed image name is kept only for an existing
// file.
TEST_F(OptionsPageTest, SoundAndPictureFollowTheirBoxesAndFiles) {
    // Real files are needed: the file dialog accepts them and the image edit stores only names
    // that exist.
    QDir(Dir()).mkpath(QStringLiteral("snd"));
    for (const char* name : {"snd/go.wav", "here.png"}) {
        QFile file(Dir() + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    TConfigFile profile = Profile();
    profile.SoundFile = QStringLiteral("old.wav");
    WriteProfile(QStringLiteral("Media"), profile);
    TMainForm& form = OpenOptions();

    // Unchecking sound empties the stored name and disables the edit but leaves the edit's text.
    form.cbPlaySound->click();
    EXPECT_TRUE(Current().SoundFile.isEmpty());
    EXPECT_FALSE(form.editSoundFile->isEnabled());
    EXPECT_TRUE(Current().Modified);
    // Checking again stores the edit's text, here the "old.wav" it kept.
    form.cbPlaySound->click();
    EXPECT_EQ(Current().SoundFile, "old.wav");  // what the edit shows, checked or not

    // The file dialog stores the name relative to the configuration folder.
    {
        // The answer types a full path into the dialog's name field and accepts, as if the user
        // had chosen the file.
        TModalAnswers pick({[&](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->defaultSuffix(), "wav");
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                ->setText(Dir() + QStringLiteral("snd/go.wav"));
            // Accepting through the slot avoids the dialog's own button handling while still
            // ending its modal loop with an accept.
            QMetaObject::invokeMethod(dialog, &QDialog::accept);
        }});
        form.btnSoundFile->click();
    }
    // The full path typed inside the configuration folder comes back relative, both stored and
    // shown.
    EXPECT_EQ(Current().SoundFile, "snd/go.wav");
    EXPECT_EQ(form.editSoundFile->text(), "snd/go.wav");

    // Outside the configuration folder the full path is stored, as the preferences do.
    QTemporaryDir elsewhere;
    // A file in a temporary folder outside the configuration folder; the folder is removed when
    // elsewhere goes out of scope.
    const QString far = elsewhere.filePath(QStringLiteral("far.wav"));
    {
        QFile file(far);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    {
        TModalAnswers pick({[&](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(far);
            QMetaObject::invokeMethod(dialog, &QDialog::accept);
        }});
        form.btnSoundFile->click();
    }
    // No relative form exists here, so the full path is both stored and shown.
    EXPECT_EQ(Current().SoundFile, far);
    EXPECT_EQ(form.editSoundFile->text(), far);

    // A typed name is kept only when there is such a file.
    form.cbShowProfileImage->click();
    const struct {
        const char* typed;
        const char* stored;
    } images[] = {{"missing.png", ""}, {"here.png", "here.png"}};
    // "missing.png" stores an empty name and "here.png" is stored as typed; the edit keeps the
    // typed text either way.
    for (const auto& c : images) {
        TypeAndLeave(form.editImageFile, QString::fromLatin1(c.typed));
        EXPECT_EQ(Current().ImageFile, QString::fromLatin1(c.stored)) << c.typed;
        EXPECT_EQ(form.editImageFile->text(), QString::fromLatin1(c.typed));
    }
}

// The button list's copy, paste and clear commands work through the menu actions and the
// shortcuts, across joystick tabs, with one shared copy.
TEST_F(OptionsPageTest, ButtonClipboardCopiesPastesAndClears) {
    TConfigFile profile = Profile();
    profile.DisplayMode = 0;
    AssignKeys(profile.Joysticks[0].Buttons[SlotButton1], {'A', 'B'});
    profile.Joysticks[0].Buttons[SlotButton1].Comment = QStringLiteral("jump");
    WriteProfile(QStringLiteral("Clip"), profile);
    TMainForm& form = Open();
    TJoystick& first = Current().Joysticks[0];
    // With display mode 0 the four stick direction rows come first, so Button 1 is row 4.
    constexpr int button1Row = 4;

    // Nothing copied yet: pasting makes the row unassigned.
    AssignKeys(first.Buttons[1], {'X'});
    // Row 1 was given a key above; a paste before any copy turns it into a disabled row.
    SelectRow(1);
    form.PMButtonListPaste->trigger();
    EXPECT_EQ(first.Buttons[1].Type, ButtonTypeDisabled);
    EXPECT_EQ(form.lvButtonList->topLevelItem(1)->text(1), "Disabled");

    // The short cuts, with the list in focus.
    form.lvButtonList->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.lvButtonList->hasFocus(); }, EventLimitMs));
    // The shortcuts act only while the list has the focus, hence the wait before copying row 4.
    SelectRow(button1Row);
    QTest::keySequence(form.windowHandle(), QKeySequence::Copy);
    SelectRow(2);
    Current().Modified = false;
    // Paste copies the effect and comment of Button 1 onto row 2.
    QTest::keySequence(form.windowHandle(), QKeySequence::Paste);
    EXPECT_TRUE(first.Buttons[2].IsSameEffect(first.Buttons[SlotButton1]));
    EXPECT_EQ(first.Buttons[2].Comment, "jump");
    // The pasted button keeps its own number, 2, and not that of the copied button.
    EXPECT_EQ(first.Buttons[2].ButtonNo, 2);
    EXPECT_TRUE(Current().Modified);
    EXPECT_EQ(form.lvButtonList->topLevelItem(2)->text(3), "jump");

    // A paste on another joystick's tab takes the same copy.
    form.tcJoystick->setCurrentIndex(1);
    // The copy taken on joystick 1's tab is still held after switching tabs.
    SelectRow(button1Row);
    form.PMButtonListPaste->trigger();
    EXPECT_TRUE(
        Current().Joysticks[1].Buttons[SlotButton1].IsSameEffect(first.Buttons[SlotButton1]));

    // Back on joystick 1 with the list focused, Ctrl+X is checked as clearing the row.
    form.tcJoystick->setCurrentIndex(0);
    form.lvButtonList->setFocus();
    SelectRow(2);
    Current().Modified = false;
    // The row becomes disabled with an empty comment, and the profile is marked.
    QTest::keySequence(form.windowHandle(), QKeySequence(Qt::CTRL | Qt::Key_X));
    EXPECT_EQ(first.Buttons[2].Type, ButtonTypeDisabled);
    EXPECT_TRUE(first.Buttons[2].Comment.isEmpty());
    EXPECT_TRUE(Current().Modified);
    EXPECT_EQ(form.lvButtonList->topLevelItem(2)->text(1), "Disabled");
}

// A button pressed on a virtual joystick sends key A down through a recording synthesizer; pasting
// over or clearing that row must send the matching key up at once.
TEST_F(OptionsPageTest, PastingOrClearingAHeldButtonLetsItsKeyGo) {
    TConfigFile profile = Profile(1);
    profile.DisplayMode = 0;
    AssignKeys(profile.Joysticks[0].Buttons[SlotButton1], {'A'});
    WriteProfile(QStringLiteral("Held"), profile);
    // Key output runs only when foreground processing is not skipped.
    info_->SkipForegroundProcessing = false;
    platform::output::RecordingSynthesizer recorder;
    // Mode 0's key sender gets the recorder; the previous synthesizer is kept to be put back at
    // the end.
    AbstractEvent* const keys = GetEventImplForMode(0);
    platform::output::Synthesizer* const previous = keys->GetSynthesizer();
    keys->SetSynthesizer(&recorder);
    platform::input::VirtualJoystick joystick;
    TMainForm& form = Open();
    // The test expects key events from the virtual joystick only after this button is clicked.
    form.btnDetect->click();
    // Lists key events in order, key downs as the key value and key ups as its negative; the
    // recorder is read under csTimer because key events are recorded from the timer's side.
    const auto keyEvents = [&] {
        const std::lock_guard lock(csTimer);
        std::vector<int> seen;
        for (const auto& event : recorder.events) {
            if (event.kind != platform::output::RecordedEvent::Kind::Key) continue;
            // For example 'A' down then 'A' up reads as {'A', -'A'}.
            seen.push_back(event.flags & platform::output::KEYEVENTF_KEYUP ? -event.vk : event.vk);
        }
        return seen;
    };
    const struct {
        const char* name;
        QAction* command;
    } cases[] = {{"paste", form.PMButtonListPaste}, {"clear", form.PMButtonListClear}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The row is reset to key A under the same lock, so the timer never sees a
            // half-written button; earlier events are dropped so each case starts from nothing.
            const std::lock_guard lock(csTimer);
            recorder.events.clear();
            AssignKeys(Current().Joysticks[0].Buttons[SlotButton1], {'A'});
        }
        // Holding button 0 must send only A down.
        joystick.setButton(0, true);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return keyEvents() == std::vector<int>{'A'}; }, EventLimitMs));
        SelectRow(4);
        // Paste with an empty clipboard and clear both disable the held row, which must release A
        // while the button is still held.
        c.command->trigger();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return keyEvents() == std::vector<int>{'A', -'A'};
            },
            EventLimitMs));
        // Releasing the button afterwards readies the next case.
        joystick.setButton(0, false);
    }
    // The window goes before the previous synthesizer is restored, and before the recorder leaves
    // scope at the end of the test.
    form_.reset();
    keys->SetSynthesizer(previous);
}

// Clearing all inputs must ask first; No changes nothing, Yes disables every input of the
// joystick, including those the list does not show.
TEST_F(OptionsPageTest, ClearAllAsksAndClearsHiddenInputsToo) {
    TConfigFile profile = Profile();
    profile.DisplayMode = 0;
    AssignKeys(profile.Joysticks[0].Buttons[SlotButton1], {'A'});
    AssignKeys(profile.Joysticks[0].Buttons[SlotHat1Up + 8], {'H'});  // hat 2: not shown
    WriteProfile(QStringLiteral("All"), profile);
    TMainForm& form = Open();
    TJoystick& first = Current().Joysticks[0];

    QString asked;
    {
        // The warning is answered No and its text kept to check the wording.
        TModalAnswers no({Box(&asked, QMessageBox::No)});
        form.PMButtonListAllClear->trigger();
    }
    // The joystick number in the question is counted from 1.
    EXPECT_EQ(asked, "Warning: Are you sure to clear all button assignments for Joystick #1 ?");
    EXPECT_EQ(first.Buttons[SlotButton1].Type, ButtonTypeKeyboard);
    EXPECT_FALSE(Current().Modified);
    {
        // Answered Yes without keeping the text.
        TModalAnswers yes({Box(nullptr, QMessageBox::Yes)});
        form.PMButtonListAllClear->trigger();
    }
    EXPECT_EQ(first.Buttons[SlotButton1].Type, ButtonTypeDisabled);
    // The second hat's slot, not shown in display mode 0, is cleared as well.
    EXPECT_EQ(first.Buttons[SlotHat1Up + 8].Type, ButtonTypeDisabled);
    EXPECT_TRUE(Current().Modified);
}

// The joystick tab's popup menu offers copy, paste and clear for a whole joystick; a paste
// retargets every input to the new joystick, and on the options tab the commands do nothing.
TEST_F(OptionsPageTest, JoystickClipboardCopiesAllInputsToAnotherTab) {
    TConfigFile profile = Profile(3);
    for (int slot = 0; slot < NumButtons; ++slot) {
        // Gives every slot of joystick 1 a keyboard assignment so every pasted slot can be
        // compared.
        AssignKeys(profile.Joysticks[0].Buttons[slot], {0x30 + slot % 40});
    }
    WriteProfile(QStringLiteral("Pads"), profile);
    TMainForm& form = Open();
    // The tab control's own popup menu holds the three commands.
    const QPoint at = form.tcJoystick->tabRect(0).center();
    // A context-menu event at the centre of the first tab opens the tab control's popup menu.
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, form.tcJoystick->mapToGlobal(at));
    QApplication::sendEvent(form.tcJoystick, &click);
    // The menu is checked for exactly the three commands in this order, then hidden before the
    // actions are triggered directly.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.PMJoystickTab->isVisible(); }, EventLimitMs));
    EXPECT_EQ(form.PMJoystickTab->actions(),
              (QList<QAction*>{form.PMJoyCopyToClipboard, form.PMJoyPasteFromClipboard,
                               form.PMJoyClear}));
    form.PMJoystickTab->hide();

    // Copies joystick 1, then pastes onto joystick 3's tab, index 2.
    form.PMJoyCopyToClipboard->trigger();
    form.tcJoystick->setCurrentIndex(2);
    Current().Modified = false;
    form.PMJoyPasteFromClipboard->trigger();
    for (int slot = 0; slot < NumButtons; ++slot) {
        const TJoyButton& pasted = Current().Joysticks[2].Buttons[slot];
        EXPECT_TRUE(pasted.IsSameEffect(Current().Joysticks[0].Buttons[slot])) << slot;
        // Each pasted input carries its new joystick number, 2, while keeping the effect.
        EXPECT_EQ(pasted.JoystickNo, 2);
    }
    EXPECT_TRUE(Current().Modified);
    EXPECT_NE(form.lvButtonList->topLevelItem(0)->text(1), "Disabled");

    // On the options tab the commands do nothing.
    form.tcJoystick->setCurrentIndex(form.tcJoystick->count() - 1);
    // On the options tab the clear command must leave Modified unset.
    Current().Modified = false;
    form.PMJoyClear->trigger();
    EXPECT_FALSE(Current().Modified);

    // On joystick 1's tab, clear disables every slot and the first row shows as disabled.
    form.tcJoystick->setCurrentIndex(0);
    form.PMJoyClear->trigger();
    EXPECT_TRUE(Current().Modified);
    for (int slot = 0; slot < NumButtons; ++slot) {
        EXPECT_EQ(Current().Joysticks[0].Buttons[slot].Type, ButtonTypeDisabled) << slot;
    }
    EXPECT_EQ(form.lvButtonList->topLevelItem(0)->text(1), "Disabled");
}

// The wizard walks the rows from the selected one: a pressed key replaces the row's keys but keeps
// its toggle and comment, Skip leaves a row as it is, Tab and Return are assigned like other keys,
// and Exit stops on the row it asks about.
TEST_F(OptionsPageTest, WizardAssignsPressedKeysSkipsAndFinishes) {
    TConfigFile profile = Profile();
    profile.DisplayMode = 0;
    profile.NumberOfButtons = 3;  // rows: four stick directions, three buttons
    // Row 2's starting keys, toggle and comment show what the wizard's key replaces and what it
    // keeps.
    TJoyButton& combination = profile.Joysticks[0].Buttons[SlotStick1Left + 2];
    AssignKeys(combination, {0x11, 0x10, 'A', 'B'});
    combination.Toggle = 1;
    combination.Comment = QStringLiteral("kept");
    AssignKeys(profile.Joysticks[0].Buttons[3], {'Z'});
    WriteProfile(QStringLiteral("Walk"), profile);
    TMainForm& form = Open();
    // The wizard starts at the selected row, row 2.
    SelectRow(2);

    std::vector<QString> prompts;
    {
        // Five wizard windows in order: row 2 gets A, row 3 is skipped, rows 4 and 5 get Tab and
        // Return, and Exit is pressed on row 6.
        TModalAnswers walk({
            Wizard(&prompts, Press(Qt::Key_A)),
            Wizard(&prompts, [](TWizardDialog& d) { d.btnSkip->click(); }),
            Wizard(&prompts, Press(Qt::Key_Tab)),
            Wizard(&prompts, Press(Qt::Key_Return)),
            Wizard(&prompts, [](TWizardDialog& d) { d.btnExit->click(); }),
        });
        form.btnConfigWizard->click();
    }
    // One prompt per window, so five rows were asked for.
    ASSERT_EQ(prompts.size(), 5u);
    EXPECT_EQ(prompts[0], QStringLiteral("Press a key to assign it for Joystick#1 \"%1\"")
                              .arg(form.lvButtonList->topLevelItem(2)->text(0)));
    EXPECT_EQ(prompts[4], "Press a key to assign it for Joystick#1 \"Button 3\"");

    const TJoystick& first = Current().Joysticks[0];
    const TJoyButton& row2 = first.Buttons[2];
    EXPECT_EQ(row2.Type, ButtonTypeKeyboard);
    EXPECT_EQ((std::vector<int>(row2.Keys[0], row2.Keys[0] + 4)), (std::vector<int>{'A', 0, 0, 0}));
    // The wizard's key leaves only A in row 2's first key set, and the toggle and comment stay.
    EXPECT_EQ(row2.Toggle, 1);
    EXPECT_EQ(row2.Comment, "kept");
    // The skipped row keeps its earlier key Z.
    EXPECT_EQ(first.Buttons[3].Keys[0][0], 'Z');  // skipped
    EXPECT_EQ(first.Buttons[SlotButton1].Keys[0][0], 0x09);
    EXPECT_EQ(first.Buttons[SlotButton1 + 1].Keys[0][0], 0x0D);
    EXPECT_EQ(first.Buttons[SlotButton1 + 2].Type, ButtonTypeDisabled);
    // Exit leaves the selection on row 6, the last row asked about, whose button stays disabled.
    EXPECT_EQ(form.lvButtonList->currentItem(), form.lvButtonList->topLevelItem(6));
    EXPECT_EQ(form.lvButtonList->topLevelItem(4)->text(1),
              first.Buttons[SlotButton1].GetDescription());
    EXPECT_TRUE(Current().Modified);
}

// The wizard and the alias dialog write into the profile they were opened on even if the current
// profile changes while they are open, and that profile is saved to disk.
TEST_F(OptionsPageTest, DialogsWriteIntoTheProfileTheyWereOpenedFor) {
    WriteProfile(QStringLiteral("Alpha"), Profile());
    WriteProfile(QStringLiteral("Beta"), Profile());
    TMainForm& form = Open();
    ASSERT_EQ(ConfigFileManager->ConfigNames[ConfigFileManager->CurrentIndex], "Alpha");
    TConfigFile* alpha = ConfigFileManager->CurrentConfig;
    // Loads Beta as current while the wizard still has Alpha open.
    const auto switchToBeta = [] { ConfigFileManager->LoadConfigFile(QStringLiteral("Beta")); };

    std::vector<QString> prompts;
    {
        TModalAnswers walk({
            Wizard(&prompts,
                   [&](TWizardDialog& d) {
                       // The key is pressed after the switch, so it must still land in Alpha.
                       switchToBeta();
                       QTest::keyClick(d.windowHandle(), Qt::Key_Q);
                   }),
            Wizard(&prompts, [](TWizardDialog& d) { d.btnExit->click(); }),
        });
        form.btnConfigWizard->click();
    }
    TConfigFile* beta = ConfigFileManager->CurrentConfig;
    ASSERT_NE(beta, alpha);
    // Q reached row 0 of Alpha, opened by the wizard, and not Beta.
    EXPECT_EQ(alpha->Joysticks[0].Buttons[0].Keys[0][0], 'Q');
    EXPECT_EQ(beta->Joysticks[0].Buttons[0].Type, ButtonTypeDisabled);
    // Left behind by the switch, the edited profile is on disk already.
    TConfigFile saved;
    // Alpha was saved when the switch left it, so the file already holds Q.
    saved.Load(Dir() + QStringLiteral("Alpha.cfg"));
    EXPECT_EQ(saved.Joysticks[0].Buttons[0].Keys[0][0], 'Q');

    // The alias dialog alike: opened on Beta, edited after a switch back to Alpha.
    form.tcJoystick->setCurrentIndex(form.tcJoystick->count() - 1);
    {
        // The alias dialog opens with Beta current, then Alpha is loaded before the edit is made.
        TModalAnswers alias({[&](QWidget* window) {
            auto* dialog = qobject_cast<TButtonAliasDialog*>(window);
            ASSERT_NE(dialog, nullptr);
            ConfigFileManager->LoadConfigFile(QStringLiteral("Alpha"));
            // Row 20 is set to take its input from Button 1, then confirmed.
            dialog->lvButtonAlias->setCurrentItem(dialog->lvButtonAlias->topLevelItem(20));
            dialog->cbAssignment1->setCurrentIndex(SlotButton1);
            dialog->btnOK->click();
        }});
        form.btnButtonAlias->click();
    }
    // Beta, the profile the dialog was opened for, gets the alias.
    EXPECT_EQ(beta->ButtonAlias[SlotButton1 + 20].source, SlotButton1);
    // Alpha keeps row 20 as its own source.
    EXPECT_EQ(alpha->ButtonAlias[SlotButton1 + 20].source, SlotButton1 + 20);
    saved.Load(Dir() + QStringLiteral("Beta.cfg"));
    EXPECT_EQ(saved.ButtonAlias[SlotButton1 + 20].source, SlotButton1);
}

// An application link switches the profile on the timer thread before the window shows the new
// one: what the user changes on the page meanwhile goes to the profile the page showed, which is
// saved at once since the switch has left it.
TEST_F(OptionsPageTest, EditsGoToTheProfileThePageShowsWhileASwitchIsUnderWay) {
    // Both profiles exist on disk; the window opens on Alpha and shows the options page.
    WriteProfile(QStringLiteral("Alpha"), Profile());
    WriteProfile(QStringLiteral("Beta"), Profile());
    TMainForm& form = OpenOptions();
    // Gives the edit the focus and types without leaving, so storing waits for the Tab sent after
    // the switch.
    const auto typeInto = [](QLineEdit* edit, const char* text) {
        return [=] {
            edit->setFocus();
            EXPECT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, EventLimitMs));
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromLatin1(text));
        };
    };
    // Leaving with Tab is what makes the page store the number.
    const auto leave = [](QLineEdit* edit) { return [=] { QTest::keyClick(edit, Qt::Key_Tab); }; };
    // For cases that need no step before the switch.
    const std::function<void()> nothing = [] {};
    const struct {
        const char* name;
        std::function<void()> before;  // while the page still shows Alpha as current
        std::function<void()> edit;    // after the switch
        std::function<bool(const TConfigFile&)> changed;
    } cases[] = {
        {"number of joysticks", typeInto(form.editNumJoystick, "3"), leave(form.editNumJoystick),
         [](const TConfigFile& p) { return p.NumberOfJoysticks == 3; }},
        {"number of buttons", typeInto(form.editNumButtons, "9"), leave(form.editNumButtons),
         [](const TConfigFile& p) { return p.NumberOfButtons == 9; }},
        {"display mode", nothing, [&] { form.cbAxisDisplayMode->setCurrentIndex(3); },
         [](const TConfigFile& p) { return p.DisplayMode == 3; }},
        {"diagonals", nothing, [&] { form.cbUseDiagonalInput->click(); },
         [](const TConfigFile& p) { return p.UseDiagonalInput; }},
        {"8-way hat", nothing, [&] { form.cbUsePOV8Way->click(); },
         [](const TConfigFile& p) { return p.UsePOV8Way; }},
        {"threshold 1", nothing, [&] { form.tbThreshold1->setValue(35); },
         [](const TConfigFile& p) { return p.Threshold == 350; }},
        {"threshold 2", nothing, [&] { form.tbThreshold2->setValue(60); },
         [](const TConfigFile& p) { return p.Threshold2 == 600; }},
        {"key sending", nothing, [&] { form.cbKeySendMode->setCurrentIndex(2); },
         [](const TConfigFile& p) { return p.KeySendMode == 2; }},
        {"sound", [&] { form.editSoundFile->setText(QStringLiteral("ding.wav")); },
         [&] { form.cbPlaySound->click(); },
         [](const TConfigFile& p) { return p.SoundFile == QStringLiteral("ding.wav"); }},
        {"paste on a row",
         [&] {
             form.tcJoystick->setCurrentIndex(0);
             SelectRow(0);
             AssignKeys(form.ButtonClipboard, {'K'});
         },
         [&] { form.PMButtonListPaste->trigger(); },
         [](const TConfigFile& p) { return p.Joysticks[0].Buttons[0].Type == ButtonTypeKeyboard; }},
    };
    // Each case starts from Alpha, reloaded and made known to the window, then switches to Beta
    // without letting the window hear of it before editing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The window hears of every switch so far: the page shows Alpha.
        ConfigFileManager->LoadConfigFile(QStringLiteral("Alpha"));
        // Delivers the posted switch notice so the window shows Alpha; the title ending confirms
        // it.
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(form.windowTitle().endsWith(QStringLiteral(" : Alpha")));
        // Alpha as the page shows it, before the switch.
        TConfigFile* alpha = ConfigFileManager->CurrentConfig;
        c.before();
        // Switches to Beta; no posted events are processed after it, so the window still shows
        // Alpha while the edit runs.
        ConfigFileManager->LoadConfigFile(ConfigFileManager->IndexOfName(QStringLiteral("Beta")),
                                          true);
        TConfigFile* beta = ConfigFileManager->CurrentConfig;
        ASSERT_NE(alpha, beta);
        // Beta starts unmarked, so a Modified flag after the edit would come from the page.
        beta->Modified = false;
        c.edit();
        // The edit must reach Alpha, the profile on show, and not the new current Beta.
        EXPECT_TRUE(c.changed(*alpha));
        EXPECT_FALSE(c.changed(*beta));
        EXPECT_FALSE(beta->Modified);
        // Alpha, left behind by the switch, must already be on disk with the change.
        TConfigFile saved;
        saved.Load(Dir() + QStringLiteral("Alpha.cfg"));
        EXPECT_TRUE(c.changed(saved));
    }
}

// The device dialog is published through DeviceConfigDialog only while it is open, and opening it
// keeps the timer's suspension as it was, running or suspended.
TEST_F(OptionsPageTest, DeviceDialogIsPublishedOnlyWhileOpen) {
    WriteProfile(QStringLiteral("Devices"), Profile());
    TMainForm& form = OpenOptions();
    // The running case comes first; the suspended case then leaves the joystick disabled until the
    // test ends.
    for (const bool suspended : {false, true}) {
        SCOPED_TRACE(suspended ? "suspended" : "running");
        // The menu command turns joystick processing off, which the test expects as TimerDisabled
        // set.
        if (suspended) form.MMDisableJoystick->trigger();
        bool published = false;
        bool ticksRan = false;
        {
            TModalAnswers device({[&](QWidget* window) {
                // Inside the dialog the published pointer must be the dialog itself.
                published = DeviceConfigDialog.load() == window;
                // The timer keeps running in the dialog only when it was running before.
                ticksRan = !TimerDisabled.load();
                window->close();
            }});
            form.btnCalibrate->click();
        }
        EXPECT_TRUE(published);
        // Once the dialog has closed, nothing is published.
        EXPECT_EQ(DeviceConfigDialog.load(), nullptr);
        EXPECT_EQ(ticksRan, !suspended);
        // Closing the dialog restores the suspension state held before it opened.
        EXPECT_EQ(TimerDisabled.load(), suspended);
    }
}

}  // namespace
