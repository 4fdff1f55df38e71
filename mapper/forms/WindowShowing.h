#pragma once
// Minimising and restoring the program's windows so that a restore ends with the window shown,
// whatever order the window manager's notices come in. The manager reports a change of state
// late: a "minimised" notice can come after the program has asked for the window back, from a
// minimise the manager had not yet carried out, or from a window shown while the toolkit still
// took it for minimised. While a request of the program is not yet seen done, a notice against
// it is such an old one and the request is made again; once the request is seen done, a notice
// against it is the user's own doing (the window's minimise button, a taskbar) and becomes what
// is wanted.

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;
class QWindow;

// The decisions alone: what is wanted of a window, whether the window manager has been seen to
// do it, and what its notices mean.
class TShownState {
public:
    enum class TWanted { Shown, Minimized, Hidden };
    // What the window must be told to be as wanted.
    enum class TStep { Keep, Show, Minimize, Hide };
    // What a notice of the window manager turned out to be.
    enum class TNotice { Nothing, Stale, UserMinimized, UserRestored };
    // The window as the toolkit holds it.
    struct TFacts {
        bool hidden = false;
        bool minimized = false;
    };

    // A request of the program; the window is then told Step.
    void Request(TWanted wanted, TFacts facts);
    // The window manager reports the window minimised or not.
    TNotice Notice(bool minimized);
    // The window manager has mapped the window (it shows) or unmapped it.
    void Mapped(bool mapped);
    TStep Step(TFacts facts) const;
    TWanted Wanted() const { return WantedState; }

private:
    TWanted WantedState = TWanted::Shown;
    bool Pending = false;
};

// One top-level window, shown, minimised or hidden as the program asks. A child of the window,
// made by ShowingOf.
class TWindowShowing : public QObject {
    Q_OBJECT

public:
    explicit TWindowShowing(QWidget* window);

    // Shown normal, raised and active.
    void Restore();
    // Minimised to the taskbar.
    void Minimize();
    // Withdrawn: only the program brings it back.
    void Hide();
    TShownState::TWanted Wanted() const { return State.Wanted(); }

signals:
    // The user minimised or restored the window through the window manager.
    void minimizedByUser();
    void restoredByUser();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TShownState::TFacts Facts() const;
    void Ask(TShownState::TWanted wanted);
    void Carry(TShownState::TStep step);
    void AskAgain();
    void Noticed(bool minimized);
    void WatchHandle();

    QWidget* Window;
    QPointer<QWindow> Handle;
    TShownState State;
    // The window's state changes by this object's own request.
    bool Requesting = false;
    bool Exposed = false;
};

// The object that keeps a top-level window, made on first use.
TWindowShowing& ShowingOf(QWidget* window);

// The application's minimise and restore: every window of the program that is shown goes to the
// taskbar together and comes back together. The main window installs its minimise and restore
// handlers, which decide how it goes itself (to the tray or to the taskbar).
class TApplicationWindows {
public:
    void Minimize();
    void Restore();

    QPointer<QWidget> MainWindow;
    std::function<void()> OnMinimize;
    std::function<void()> OnRestore;

private:
    // The program's shown windows besides the main window: dialogs, no notices, menus or tray.
    QList<QWidget*> OtherWindows() const;
};

TApplicationWindows& ApplicationWindows();
