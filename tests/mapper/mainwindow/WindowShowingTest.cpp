// The main window and the dialogs minimised and restored, to the taskbar or to the tray, with
// the window manager's notices coming late and in the wrong order.

#include "AppCaptureDlg.h"
#include "AppLinkDlg.h"
#include "AppLinkItemDlg.h"
#include "Main.h"
#include "ModalTrayClicks.h"
#include "PreferenceDlg.h"
#include "Timer.h"
#include "WindowShowing.h"
#include "tests/mapper/MainWindowTest.h"
#include "tests/support/EventLimit.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TrayHost.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QGuiApplication>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using TWanted = TShownState::TWanted;
using TStep = TShownState::TStep;
using TNotice = TShownState::TNotice;

// One thing that happens to a window: a request of the program, a notice of the window manager
// (minimised or not), or the window mapped or unmapped.
struct TEvent {
    enum TKind { Request, Notice, Mapped } kind;
    TWanted wanted = TWanted::Shown;
    TShownState::TFacts facts{};
    bool flag = false;
};

TEvent Ask(TWanted wanted, bool hidden, bool minimized) {
    return {TEvent::Request, wanted, {hidden, minimized}};
}
TEvent Notice(bool minimized) {
    return {TEvent::Notice, {}, {}, minimized};
}
TEvent Mapped(bool mapped) {
    return {TEvent::Mapped, {}, {}, mapped};
}

TEST(ShownState, NoticesAgainstAnUnconfirmedRequestAreOldNewsAndLaterOnesTheUsers) {
    const struct {
        const char* name;
        std::vector<TEvent> events;
        TNotice last;  // what the last notice turned out to be
        TWanted wanted;
        TShownState::TFacts facts;  // the window as the toolkit then holds it
        TStep step;
    } cases[] = {
        {"late minimised notice after a restore from the tray",
         {Ask(TWanted::Hidden, false, false), Ask(TWanted::Shown, true, false), Notice(true)},
         TNotice::Stale,
         TWanted::Shown,
         {false, true},
         TStep::Show},
        {"late minimised notice after a restore from the taskbar",
         {Ask(TWanted::Minimized, false, false), Notice(true), Ask(TWanted::Shown, false, true),
          Notice(true)},
         TNotice::Stale,
         TWanted::Shown,
         {false, true},
         TStep::Show},
        {"a restore seen mapped: a minimise is the user's",
         {Ask(TWanted::Shown, true, false), Mapped(true), Notice(true)},
         TNotice::UserMinimized,
         TWanted::Minimized,
         {false, true},
         TStep::Keep},
        {"late notices both ways after a restore from the tray",
         {Ask(TWanted::Hidden, false, false), Ask(TWanted::Shown, true, false), Notice(false),
          Notice(true)},
         TNotice::Stale,
         TWanted::Shown,
         {false, true},
         TStep::Show},
        {"a shown window asked to show waits for nothing",
         {Ask(TWanted::Shown, false, false), Notice(true)},
         TNotice::UserMinimized,
         TWanted::Minimized,
         {false, true},
         TStep::Keep},
        {"late normal notice after a minimise",
         {Ask(TWanted::Minimized, false, false), Notice(false)},
         TNotice::Stale,
         TWanted::Minimized,
         {false, false},
         TStep::Minimize},
        {"a minimise seen unmapped: a restore is the user's (taskbar)",
         {Ask(TWanted::Minimized, false, false), Mapped(false), Notice(false)},
         TNotice::UserRestored,
         TWanted::Shown,
         {false, false},
         TStep::Keep},
        {"a withdrawn window's notices tell nothing",
         {Ask(TWanted::Hidden, false, true), Notice(false), Notice(true)},
         TNotice::Nothing,
         TWanted::Hidden,
         {true, true},
         TStep::Keep},
        {"a window to start minimised that has never shown",
         {Ask(TWanted::Minimized, true, false)},
         TNotice::Nothing,
         TWanted::Minimized,
         {true, false},
         TStep::Minimize},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TShownState state;
        TNotice last = TNotice::Nothing;
        for (const TEvent& event : c.events) {
            switch (event.kind) {
                case TEvent::Request:
                    state.Request(event.wanted, event.facts);
                    break;
                case TEvent::Notice:
                    last = state.Notice(event.flag);
                    break;
                case TEvent::Mapped:
                    state.Mapped(event.flag);
                    break;
            }
        }
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(state.Wanted(), c.wanted);
        EXPECT_EQ(state.Step(c.facts), c.step);
    }
}

// Asked on the program's own connection, after everything the program has sent: the window
// manager's WM_STATE of a window (1 normal, 3 iconic; none before it manages the window) and
// whether the window is mapped and viewable.
Display* ProgramDisplay() {
    return qApp->nativeInterface<QNativeInterface::QX11Application>()->display();
}

std::optional<long> WmState(const QWidget& window) {
    Display* display = ProgramDisplay();
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<long> state;
    if (XGetWindowProperty(display, Window(window.winId()), wmState, 0, 2, False, wmState, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32 && count > 0) {
        state = reinterpret_cast<long*>(data)[0];
    }
    if (data != nullptr) XFree(data);
    return state;
}

bool Viewable(const QWidget& window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(ProgramDisplay(), Window(window.winId()), &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

// Counts the times the program shows and hides a widget.
class TShowCounter : public QObject {
public:
    explicit TShowCounter(QWidget* widget) { widget->installEventFilter(this); }
    int shows = 0;
    int hides = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The program's own showing and hiding, not the window manager's minimise.
        if (event->spontaneous()) return false;
        if (event->type() == QEvent::Show) ++shows;
        if (event->type() == QEvent::Hide) ++hides;
        return false;
    }
};

bool ShownNormal(QWidget& window) {
    return window.isVisible() && !window.isMinimized() && window.windowHandle() != nullptr &&
           window.windowHandle()->isExposed() && Viewable(window);
}

// A round trip through the window manager: a state of a window of its own toggled, and awaited
// until the manager shows the change. The manager has then handled every request sent before.
class TWindowManagerSync {
public:
    TWindowManagerSync() {
        window_.setWindowTitle(QStringLiteral("sync"));
        window_.resize(8, 8);
        window_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_, EventLimitMs));
    }
    bool RoundTrip() {
        above_ = !above_;
        Display* display = ProgramDisplay();
        const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = Window(window_.winId());
        request.xclient.message_type = state;
        request.xclient.format = 32;
        request.xclient.data.l[0] = above_ ? 1 : 0;  // add or remove
        request.xclient.data.l[1] = long(AboveAtom(display));
        request.xclient.data.l[3] = 2;  // from a pager: always honoured
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &request);
        XFlush(display);
        return QTest::qWaitFor([&] { return IsAbove() == above_; }, EventLimitMs);
    }

private:
    static Atom AboveAtom(Display* display) {
        return XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
    }
    bool IsAbove() const {
        Display* display = ProgramDisplay();
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        bool above = false;
        if (XGetWindowProperty(display, Window(window_.winId()),
                               XInternAtom(display, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
                               &type, &format, &count, &after, &data) == Success &&
            data != nullptr && format == 32) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            above = std::find(atoms, atoms + count, AboveAtom(display)) != atoms + count;
        }
        if (data != nullptr) XFree(data);
        return above;
    }

    QWidget window_;
    bool above_ = false;
};

// Waits until the windows are shown, and until they are still shown once the window manager has
// caught up with everything sent before and what the program queued meanwhile has run.
void ExpectShownForGood(const std::vector<QWidget*>& windows) {
    const auto shown = [&] {
        return std::all_of(windows.begin(), windows.end(),
                           [](QWidget* w) { return ShownNormal(*w); });
    };
    TWindowManagerSync sync;
    for (int round = 0; round < 10; ++round) {
        ASSERT_TRUE(QTest::qWaitFor(shown, EventLimitMs));
        ASSERT_TRUE(sync.RoundTrip());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (shown()) return;
    }
    ADD_FAILURE() << "the windows did not stay shown";
}

class WindowShowingTest : public MainWindowTest {
protected:
    void SetUp() override {
        App();
        MainWindowTest::SetUp();
        info_->FirstStart = false;
        info_->ExitMeansMinimize = false;
    }
    TMainForm& Open() {
        form_ = std::make_unique<TMainForm>();
        form_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get(), EventLimitMs));
        return *form_;
    }
    // What the window manager says late: the window is minimised, or not.
    static void LateNotice(QWidget& window, bool minimized) {
        window.overrideWindowState(minimized ? window.windowState() | Qt::WindowMinimized
                                             : window.windowState() & ~Qt::WindowMinimized);
    }
};

// A minimise and a restore of the main window end with the window shown, whatever the window
// manager says late; no hide comes after the restore.
TEST_F(WindowShowingTest, ARestoreEndsShownWhateverOrderTheNoticesComeIn) {
    const testsupport::TTrayHost tray;
    const struct {
        const char* name;
        bool toTray;
        bool waitForTheMinimise;
        std::vector<bool> lateNotices;  // minimised or not, right after the restore
    } cases[] = {
        {"restore from the tray right after the minimise", true, false, {}},
        {"late minimised notice after a restore from the tray", true, true, {true}},
        {"late notices both ways after a restore from the tray", true, true, {false, true}},
        {"restore from the taskbar right after the minimise", false, false, {}},
        {"late minimised notice after a restore from the taskbar", false, true, {true}},
    };
    TMainForm& form = Open();
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        info_->HideWhenMinimized = c.toTray;
        form.MinimizeApplication();
        if (c.waitForTheMinimise) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return c.toTray ? form.isHidden() : !form.windowHandle()->isExposed(); },
                EventLimitMs));
        }
        const TShowCounter counter(&form);
        form.RestoreApplication();
        for (const bool minimized : c.lateNotices) LateNotice(form, minimized);
        ExpectShownForGood({&form});
        EXPECT_EQ(counter.hides, 0);
    }
}

// In the tray the window stays hidden whatever the window manager says of it; the user's own
// minimise of the shown window still sends it there.
TEST_F(WindowShowingTest, TheTrayKeepsTheWindowUntilTheProgramBringsItBack) {
    const testsupport::TTrayHost tray;
    info_->HideWhenMinimized = true;
    TMainForm& form = Open();
    form.MinimizeApplication();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.isHidden(); }, EventLimitMs));
    {
        const TShowCounter counter(&form);
        LateNotice(form, false);
        LateNotice(form, true);
        LateNotice(form, false);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(form.isHidden());
        EXPECT_EQ(counter.shows, 0);
    }

    form.RestoreApplication();
    ExpectShownForGood({&form});
    LateNotice(form, true);  // the window's minimise button
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isHidden(); }, EventLimitMs));
}

// The capture of an application's path minimises every window of the program for its delay and
// brings them all back, also when the window manager has not yet carried out the minimise.
TEST_F(WindowShowingTest, TheCaptureDelayBringsEveryWindowBack) {
    const testsupport::TTrayHost tray;
    TMainForm& form = Open();
    QDialog links(&form);
    links.setWindowTitle(QStringLiteral("Links"));
    links.resize(300, 200);
    links.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&links, EventLimitMs));
    for (const bool toTray : {true, false}) {
        for (const bool waitForTheMinimise : {false, true}) {
            SCOPED_TRACE(std::string(toTray ? "tray" : "taskbar") +
                         (waitForTheMinimise ? ", late notices" : ", back to back"));
            info_->HideWhenMinimized = toTray;
            TAppCaptureDialog capture(&links);
            capture.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&capture, EventLimitMs));
            capture.btnCaptureClick();
            capture.Timer1.stop();
            if (waitForTheMinimise) {
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        return !links.windowHandle()->isExposed() &&
                               !form.windowHandle()->isExposed();
                    },
                    EventLimitMs));
            }
            const TShowCounter counter(&form);
            capture.Timer1Timer();
            if (waitForTheMinimise) {
                LateNotice(form, true);
                LateNotice(links, true);
            }
            ExpectShownForGood({&form, &links});
            EXPECT_EQ(counter.hides, 0);
            EXPECT_TRUE(capture.Captured);
        }
    }
}

// The tray icon's own window, once the tray shows it.
QWidget* ShownTrayIcon() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("QSystemTrayIconSys") &&
            window->windowHandle() != nullptr && window->windowHandle()->isExposed()) {
            return window;
        }
    }
    return nullptr;
}

// A user's left clicks on the tray icon, through the X server; each away from the one before, so
// that no two make a double click.
class TTrayClicker {
public:
    void Click(const TMainForm& form) {
        side_ = -side_;
        const QPoint at = form.TrayIcon->geometry().center() + QPoint(6 * side_, 6 * side_);
        Display* display = ProgramDisplay();
        XTestFakeMotionEvent(display, -1, at.x(), at.y(), CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XFlush(display);
    }

private:
    int side_ = 1;
};

bool InTheTray(const TMainForm& form, const std::vector<QWidget*>& dialogs) {
    return form.isHidden() && std::all_of(dialogs.begin(), dialogs.end(), [](QWidget* dialog) {
               return dialog->isMinimized() && !dialog->windowHandle()->isExposed();
           });
}

// Modal dialogs as the main window opens them, without the loop of their own that would hold up
// the test.
std::unique_ptr<QDialog> Modal(std::unique_ptr<QDialog> dialog) {
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), EventLimitMs));
    return dialog;
}

// A left click on the tray icon minimises the application to the tray and the next brings it
// back, dialogs included, whatever modal dialog is open: the toolkit blocks the icon's window
// with every other window of the program. A modal dialog's own minimise takes the application to
// the tray as well, so that the tray brings it back.
TEST_F(WindowShowingTest, TrayClicksMinimiseAndRestoreWhateverModalDialogIsOpen) {
    const testsupport::TTrayHost tray;
    info_->HideWhenMinimized = true;
    TMainForm& form = Open();
    // Shown the normal way, as at a start: the first click minimises.
    WindowMirror.ShowMainForm = true;
    ASSERT_TRUE(QTest::qWaitFor([] { return ShownTrayIcon() != nullptr; }, EventLimitMs));
    TTrayClicker clicks;
    const struct {
        const char* name;
        std::function<std::vector<std::unique_ptr<QDialog>>()> open;
        // The top dialog is minimised by the user before the tray clicks.
        bool minimisedByTheUser;
    } cases[] = {
        {"no dialog", [] { return std::vector<std::unique_ptr<QDialog>>{}; }, false},
        {"preferences",
         [&] {
             std::vector<std::unique_ptr<QDialog>> dialogs;
             dialogs.push_back(Modal(std::make_unique<TPreferenceDialog>(&form)));
             return dialogs;
         },
         false},
        {"the link list with its editor",
         [&] {
             std::vector<std::unique_ptr<QDialog>> dialogs;
             dialogs.push_back(Modal(std::make_unique<TAppLinkDialog>(&form)));
             dialogs.push_back(Modal(std::make_unique<TAppLinkItemDialog>(dialogs[0].get())));
             return dialogs;
         },
         false},
        {"the link list minimised by its own button",
         [&] {
             std::vector<std::unique_ptr<QDialog>> dialogs;
             dialogs.push_back(Modal(std::make_unique<TAppLinkDialog>(&form)));
             return dialogs;
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<QDialog>> opened = c.open();
        std::vector<QWidget*> dialogs;
        for (const auto& dialog : opened) dialogs.push_back(dialog.get());
        std::vector<QWidget*> everything = dialogs;
        everything.push_back(&form);
        if (c.minimisedByTheUser) {
            // The user's minimise, asked of the window manager again until it takes it: on a
            // loaded machine a request for a dialog just shown now and then has no effect.
            const QDeadlineTimer deadline(EventLimit);
            do {
                XIconifyWindow(ProgramDisplay(), Window(dialogs.back()->winId()),
                               DefaultScreen(ProgramDisplay()));
                XFlush(ProgramDisplay());
            } while (!QTest::qWaitFor([&] { return WmState(*dialogs.back()) == 3; }, 1000) &&
                     !deadline.hasExpired());
            ASSERT_TRUE(QTest::qWaitFor([&] { return InTheTray(form, dialogs); }, EventLimitMs))
                << "the main window " << (form.isHidden() ? "hidden" : "shown") << ", the dialog "
                << (dialogs.back()->isMinimized() ? "minimised" : "not minimised")
                << ", its manager's state " << WmState(*dialogs.back()).value_or(0);
            clicks.Click(form);
            ExpectShownForGood(everything);
        }
        for (int round = 0; round < 2; ++round) {
            clicks.Click(form);
            EXPECT_TRUE(QTest::qWaitFor([&] { return InTheTray(form, dialogs); }, EventLimitMs));
            clicks.Click(form);
            ExpectShownForGood(everything);
        }
        // Closed from the last: a dialog deletes its own dialogs.
        while (!opened.empty()) opened.pop_back();
    }
}

// Presses on the icon that a modal dialog blocks count as the toolkit counts clicks when nothing
// blocks it: the second press of a double click is none, nor is the input extension's second
// report of one press; a third press is a click again.
TEST(ModalTrayClicks, PressesCountAsClicksAsTheToolkitCountsThem) {
    App();
    using TPress = TModalTrayClicks::TPress;
    const std::uint32_t interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    const struct {
        const char* name;
        std::vector<TPress> presses;
        std::vector<bool> counts;
    } cases[] = {
        {"one press reported twice", {{1, 1000, {10, 10}}, {1, 1000, {10, 10}}}, {true, false}},
        {"a double click",
         {{1, 1000, {10, 10}}, {1, 1000, {10, 10}}, {1, 999 + interval, {10 + distance, 10}}},
         {true, false, false}},
        {"a triple click",
         {{1, 1000, {10, 10}}, {1, 1100, {10, 10}}, {1, 1200, {10, 10}}},
         {true, false, true}},
        {"too slow for a double click",
         {{1, 1000, {10, 10}}, {1, 1000 + interval, {10, 10}}},
         {true, true}},
        {"too far for a double click",
         {{1, 1000, {10, 10}}, {1, 1001, {10, 11 + distance}}},
         {true, true}},
        {"a double click across the server clock's wrap",
         {{1, 0xFFFFFFF0u, {10, 10}}, {1, 20, {10, 10}}},
         {true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TModalTrayClicks clicks(nullptr, [] {});
        for (std::size_t i = 0; i < c.presses.size(); ++i) {
            EXPECT_EQ(clicks.Counts(c.presses[i]), c.counts[i]) << "press " << i;
        }
    }
}

// A first start minimised, with the height that older settings files hold (below the form's
// minimum), stays minimised.
TEST_F(WindowShowingTest, AStartMinimisedStaysMinimisedWithAStoredHeightBelowTheMinimum) {
    info_->WindowHeight = 500;
    form_ = std::make_unique<TMainForm>();
    TMainForm& form = *form_;
    form.MinimizeApplication();
    ASSERT_TRUE(QTest::qWaitFor([&] { return WmState(form).has_value(); }, EventLimitMs));
    EXPECT_EQ(WmState(form), 3L);  // iconic
    EXPECT_FALSE(Viewable(form));
    EXPECT_TRUE(form.isMinimized());
    EXPECT_FALSE(form.windowHandle()->isExposed());
    EXPECT_GT(form.minimumHeight(), 500);
    EXPECT_GE(form.height(), form.minimumHeight());
}

}  // namespace
