/*
 * Shows, minimises and hides windows while telling the program's own changes apart from the
 * user's. TShownState keeps the wanted state and a Pending flag. Request sets them, Step picks the
 * action from the window's facts, Notice sorts out a state-change event, and Mapped clears Pending
 * once exposure confirms the change. TWindowShowing attaches to a window as a child, watches its
 * events and its QWindow's Expose events, and sends user minimise and restore as queued signals.
 * TApplicationWindows minimises or restores the main window together with the other visible
 * windows.
 */
#include "WindowShowing.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

using TWanted = TShownState::TWanted;
using TStep = TShownState::TStep;
using TNotice = TShownState::TNotice;

void TShownState::Request(TWanted wanted, TFacts facts) {
    WantedState = wanted;
    // Pending is set only when the window must really change. For example, asking Shown for a
    // visible, unminimised window gives Keep and leaves nothing pending.
    Pending = Step(facts) != TStep::Keep;
}

TNotice TShownState::Notice(bool minimized) {
    // A withdrawn window's notices tell nothing: the window manager no longer keeps it.
    if (WantedState == TWanted::Hidden) return TNotice::Nothing;
    // For example, with Shown wanted, a minimised notice is contrary. While Pending it counts as
    // stale; otherwise it is a user minimise, and Minimized becomes the wanted state.
    const bool asWanted = minimized == (WantedState == TWanted::Minimized);
    if (asWanted) {
        // A "normal" notice can be one from before the window was withdrawn or minimised: only
        // the window's mapping shows that it came back.
        if (minimized) Pending = false;
        return TNotice::Nothing;
    }
    // A contrary notice that arrives before the request is confirmed is taken as left over, and
    // the wanted state is carried out again.
    if (Pending) return TNotice::Stale;
    WantedState = minimized ? TWanted::Minimized : TWanted::Shown;
    return minimized ? TNotice::UserMinimized : TNotice::UserRestored;
}

void TShownState::Mapped(bool mapped) {
    // Exposure turning on confirms Shown, and turning off confirms Minimized; a Hidden request is
    // never confirmed here.
    const bool seenDone =
        (WantedState == TWanted::Shown && mapped) || (WantedState == TWanted::Minimized && !mapped);
    if (seenDone) Pending = false;
}

TStep TShownState::Step(TFacts facts) const {
    switch (WantedState) {
        case TWanted::Shown:
            return facts.hidden || facts.minimized ? TStep::Show : TStep::Keep;
        case TWanted::Minimized:
            return facts.hidden || !facts.minimized ? TStep::Minimize : TStep::Keep;
        case TWanted::Hidden:
            return facts.hidden ? TStep::Keep : TStep::Hide;
    }
    // Reached only for a value outside the enumeration.
    return TStep::Keep;
}

// As a child of the window it is deleted with the window, and ShowingOf finds it again.
TWindowShowing::TWindowShowing(QWidget* window) : QObject(window), Window(window) {
    window->installEventFilter(this);
    // The native handle may not exist before the first show, so WatchHandle is tried again on
    // Show, on WinIdChange and after each step.
    WatchHandle();
}

TShownState::TFacts TWindowShowing::Facts() const {
    return {Window->isHidden(), Window->isMinimized()};
}

void TWindowShowing::Restore() {
    Ask(TWanted::Shown);
}

void TWindowShowing::Minimize() {
    Ask(TWanted::Minimized);
}

void TWindowShowing::Hide() {
    Ask(TWanted::Hidden);
}

void TWindowShowing::Ask(TWanted wanted) {
    State.Request(wanted, Facts());
    Carry(State.Step(Facts()));
}

void TWindowShowing::Carry(TStep step) {
    // While Requesting is set, the filter ignores the state changes caused by the calls below, so
    // they are not reported as the user's.
    Requesting = true;
    switch (step) {
        case TStep::Show:
            // Shown while the toolkit still counts it minimised, it would come up minimised.
            Window->setWindowState(Window->windowState() & ~Qt::WindowMinimized);
            Window->show();
            break;
        case TStep::Minimize:
            Window->showMinimized();
            break;
        case TStep::Hide:
            Window->hide();
            break;
        case TStep::Keep:
            break;
    }
    Requesting = false;
    // Raised and activated even on Keep, so asking to show a visible window still brings it to the
    // front.
    if (State.Wanted() == TWanted::Shown) {
        Window->raise();
        Window->activateWindow();
    }
    WatchHandle();
}

void TWindowShowing::AskAgain() {
    Carry(State.Step(Facts()));
}

void TWindowShowing::Noticed(bool minimized) {
    // Acted on once the notice is over: changing a window from within its state change upsets
    // the window manager.
    switch (State.Notice(minimized)) {
        case TNotice::Stale:
            // Stale carries the wanted state out again, and the two user cases emit the matching
            // signal.
            QMetaObject::invokeMethod(this, &TWindowShowing::AskAgain, Qt::QueuedConnection);
            break;
        case TNotice::UserMinimized:
            QMetaObject::invokeMethod(this, &TWindowShowing::minimizedByUser, Qt::QueuedConnection);
            break;
        case TNotice::UserRestored:
            QMetaObject::invokeMethod(this, &TWindowShowing::restoredByUser, Qt::QueuedConnection);
            break;
        case TNotice::Nothing:
            break;
    }
}

void TWindowShowing::WatchHandle() {
    QWindow* const handle = Window->windowHandle();
    // A handle that is already watched is skipped. A recreated handle gets the filter and a fresh
    // Exposed value.
    if (handle == nullptr || handle == Handle) return;
    Handle = handle;
    Exposed = handle->isExposed();
    handle->installEventFilter(this);
}

bool TWindowShowing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Window) {
        if (event->type() == QEvent::WindowStateChange && !Requesting) {
            Noticed(Window->isMinimized());
        } else if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange) {
            WatchHandle();
        }
    } else if (watched == Handle && event->type() == QEvent::Expose &&
               Handle->isExposed() != Exposed) {
        Exposed = Handle->isExposed();
        State.Mapped(Exposed);
    }
    // Events are only observed, never consumed.
    return false;
}

TWindowShowing& ShowingOf(QWidget* window) {
    // There is one TWindowShowing per window: an existing direct child is reused; otherwise a new
    // one is created and owned by the window.
    if (auto* showing = window->findChild<TWindowShowing*>(QString(), Qt::FindDirectChildrenOnly)) {
        return *showing;
    }
    return *new TWindowShowing(window);
}

QList<QWidget*> TApplicationWindows::OtherWindows() const {
    QList<QWidget*> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        // The main window, hidden windows and any type other than a plain window or dialog, such
        // as tool windows and popups, are left out.
        if (window == MainWindow || !window->isVisible() ||
            (type != Qt::Window && type != Qt::Dialog)) {
            continue;
        }
        // Notices such as the profile picture, and the tray icon's own window, stay as they are.
        if (window->testAttribute(Qt::WA_ShowWithoutActivating) ||
            window->windowFlags().testFlag(Qt::BypassWindowManagerHint)) {
            continue;
        }
        windows << window;
    }
    return windows;
}

void TApplicationWindows::Minimize() {
    for (QWidget* window : OtherWindows()) ShowingOf(window).Minimize();
    // The other windows are minimised first. OnMinimize, when set, replaces the main window's own
    // minimise.
    if (OnMinimize) {
        OnMinimize();
    } else if (MainWindow) {
        ShowingOf(MainWindow).Minimize();
    }
}

void TApplicationWindows::Restore() {
    // The main window is restored first. Another window is restored only when it is minimised or
    // not wanted shown, so windows already on screen are not raised again.
    if (OnRestore) {
        OnRestore();
    } else if (MainWindow) {
        ShowingOf(MainWindow).Restore();
    }
    for (QWidget* window : OtherWindows()) {
        TWindowShowing& showing = ShowingOf(window);
        if (window->isMinimized() || showing.Wanted() != TWanted::Shown) showing.Restore();
    }
}

TApplicationWindows& ApplicationWindows() {
    // Created on the first call and shared by every caller.
    static TApplicationWindows windows;
    return windows;
}
