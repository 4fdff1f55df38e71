/*
 * Builds and runs the main window: the constructor creates the engine with the prompt boxes and a
 * posting callback, builds the menus, tray and handler connections, and FormCreate then starts the
 * engine, restores the stored geometry, fills the profile list and starts the timer and message
 * server. Geometry is restored from AppInfo at start and stored back in FormDestroy; once the
 * window is shown its frame margins are learned and used to keep the whole framed window on a
 * screen. The profile list mirrors ConfigFileManager, and the button list shows the current
 * profile through ShownProfile, one row per button slot. Highlights are read from per-joystick
 * pressed flags whenever the tabs or rows are painted. Closing either minimises or ends the
 * program, depending on ExitRequested and the settings.
 */
#include "Main.h"

#include "AppInfo.h"
#include "AssignDlg.h"
#include "ButtonRows.h"
#include "ConfigFile.h"
#include "DeviceConfigDlg.h"
#include "FormFont.h"
#include "Highlighting.h"
#include "JoystickDI.h"
#include "ProfileNotice.h"
#include "ProfilePrompts.h"
#include "ProgramIcon.h"
#include "Timer.h"
#include "Utils/LogFile.h"
#include "Utils/Utils.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>

#include <algorithm>

// The one main window: set in the constructor and cleared in the destructor, so it is null before
// and after the window's life.
TMainForm* MainForm = nullptr;

namespace {

constexpr const char* kCaption = "Marvokin Ver5.9";

// The rectangle moved, and cut where it is bigger, so that it lies inside the area.
QRect FitRect(const QRect& rect, const QRect& area) {
    // Bounding the size first keeps the upper clamp limit at or above the lower one. Example: a
    // 900x700 rectangle at (1500,100) in a 1920x1040 area at the origin keeps its size, x is
    // clamped to 1920-900=1020 and y stays 100; a 2000-wide one is first cut to 1920, so x becomes
    // 0.
    const QSize size = rect.size().boundedTo(area.size());
    const int x = std::clamp(rect.left(), area.left(), area.left() + area.width() - size.width());
    const int y = std::clamp(rect.top(), area.top(), area.top() + area.height() - size.height());
    return {QPoint(x, y), size};
}

}  // namespace

TMainForm::TMainForm()
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint),
      Prompts(std::make_unique<TProfilePromptBoxes>(this)),
      Engine(
          Prompts.get(),
          [this](std::uint32_t message) {
              Post({message, 0, 0, {}});
          },
          PostToDeviceConfigDialog) {
    // Set before the UI is built and FormCreate runs, so code reached from them through the global
    // already sees this window.
    MainForm = this;
    setFont(FormFont(QStringLiteral("Calibri"), 15));
    setupUi(this);
    setWindowIcon(ProgramIcon());
    // Tab and row colours are asked for when painted, through TabHighlight and
    // lvButtonListCustomDrawItem; the delegate passes the row's slot.
    tcJoystick->SetHighlightRule([this](int tab) { return TabHighlight(tab); });
    lvButtonList->setItemDelegate(new TButtonRowDelegate(
        [this](int slot) { return lvButtonListCustomDrawItem(slot); }, lvButtonList));
    CreatePopupMenus();
    CreateClipboardMenus();
    CreateOptionsPage();
    CreateTray();
    ConnectHandlers();
    Notice = std::make_unique<TProfileNotice>(
        [this](const QString& title, const QString& text) { ShowBalloon(title, text); },
        [this](const QString& path) { ShowPictureError(this, path); });
    // Reports of failed writes are queued, so the message box opens from the event loop rather
    // than inside the code that noticed the failure.
    SetWriteFailureNotifier([this] {
        QMetaObject::invokeMethod(this, &TMainForm::ShowWriteFailures, Qt::QueuedConnection);
    });
    // Runs after menus, tray and handlers exist.
    FormCreate();
}

TMainForm::~TMainForm() {
    // Saves geometry and settings while the widgets still exist; the global is cleared last.
    FormDestroy();
    RemoveMinimizeHandlers();
    MainForm = nullptr;
}

void TMainForm::CreatePopupMenus() {
    PMConfigList = new QMenu(this);
    PMConfigList->setObjectName(QStringLiteral("PMConfigList"));
    // The profile-list popup reuses the main menu's profile actions, so their single connections
    // in ConnectHandlers serve both menus.
    PMConfigList->addActions({MMAddNewConfiguration, MMSaveConfiguration, MMRenameConfiguration,
                              MMCopyConfiguration, MMDeleteConfiguration});
    PMButtonList = new QMenu(this);
    PMButtonList->setObjectName(QStringLiteral("PMButtonList"));
    PMButtonList->addAction(PMButtonListEdit);

    PMTaskTray = new QMenu(this);
    PMTaskTray->setObjectName(QStringLiteral("PMTaskTray"));
    PMTaskTrayLine = PMTaskTray->addSeparator();
    PMTaskTrayLine->setObjectName(QStringLiteral("PMTaskTrayLine"));
    PMTaskTray->addActions({PMTaskTrayDisableAppLink, PMTaskTrayDisableJoystick});
    PMTaskTray->addSeparator();
    PMTaskTray->addActions({PMTaskTrayDetect, PMTaskTrayOpen, PMTaskTrayExit});
}

void TMainForm::ConnectHandlers() {
    const auto onClick = [this](QAbstractButton* button, void (TMainForm::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, handler);
    };
    const auto onTrigger = [this](QAction* action, void (TMainForm::*handler)()) {
        connect(action, &QAction::triggered, this, handler);
    };
    // A choice by mouse or keyboard; the list's own refreshes block the signal.
    connect(lbConfigList, &QListWidget::currentRowChanged, this, [this] { lbConfigListClick(); });
    // A right click first loads the profile under the pointer, then opens its menu; see
    // lbConfigListMouseDown.
    connect(lbConfigList, &QWidget::customContextMenuRequested, this,
            &TMainForm::lbConfigListMouseDown);
    onClick(btnAddNew, &TMainForm::btnAddNewClick);
    onClick(btnRename, &TMainForm::btnRenameClick);
    onClick(btnCopy, &TMainForm::btnCopyClick);
    onClick(btnDelete, &TMainForm::btnDeleteClick);
    connect(tcJoystick, &QTabBar::currentChanged, this, &TMainForm::tcJoystickChange);
    connect(lvButtonList, &QTreeWidget::itemActivated, this, [this] { lvButtonListDblClick(); });
    // The Edit button, activating a row and the popup's Edit all go through the same handler.
    onClick(btnEditSelected, &TMainForm::lvButtonListDblClick);
    onClick(btnDetect, &TMainForm::btnDetectClick);
    connect(lvButtonList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PMButtonList->popup(lvButtonList->viewport()->mapToGlobal(at));
    });

    onTrigger(MMAddNewConfiguration, &TMainForm::btnAddNewClick);
    onTrigger(MMSaveConfiguration, &TMainForm::btnSaveClick);
    onTrigger(MMRenameConfiguration, &TMainForm::btnRenameClick);
    onTrigger(MMCopyConfiguration, &TMainForm::btnCopyClick);
    onTrigger(MMDeleteConfiguration, &TMainForm::btnDeleteClick);
    onTrigger(MMOpenConfigDir, &TMainForm::MMOpenConfigDirClick);
    onTrigger(MMExit, &TMainForm::MMExitClick);
    onTrigger(MMOverview, &TMainForm::MMOverviewClick);
    onTrigger(MMFAQ, &TMainForm::MMFAQClick);
    onTrigger(MMPreference, &TMainForm::MMPreferenceClick);
    onTrigger(MMAppLink, &TMainForm::MMAppLinkClick);
    onTrigger(MMManual, &TMainForm::MMManualClick);
    onTrigger(MMChanges, &TMainForm::MMChangesClick);
    onTrigger(MMAbout, &TMainForm::MMAboutClick);
    onTrigger(PMButtonListEdit, &TMainForm::lvButtonListDblClick);
    onTrigger(PMTaskTrayDetect, &TMainForm::btnDetectClick);
    onTrigger(PMTaskTrayOpen, &TMainForm::PMTaskTrayOpenClick);
    onTrigger(PMTaskTrayExit, &TMainForm::MMExitClick);
    // Each suspend switch exists in the main menu and the tray menu; both share one handler, which
    // keeps their check marks in step.
    for (QAction* action : {MMDisableAppLink, PMTaskTrayDisableAppLink}) {
        connect(action, &QAction::triggered, this, &TMainForm::MMDisableAppLinkClick);
    }
    for (QAction* action : {MMDisableJoystick, PMTaskTrayDisableJoystick}) {
        connect(action, &QAction::triggered, this, &TMainForm::MMDisableJoystickClick);
    }
}

void TMainForm::FormCreate() {
    // On failure the message is shown and quitting is queued, while the rest of the setup still
    // runs until the event loop ends.
    if (!Engine.Start()) {
        QMessageBox::critical(
            nullptr, QStringLiteral("Could't detect joysticks!"),
            QStringLiteral(
                "Make sure joysticks are connected and DirectX 8 (or higher) is installed."));
        // Quitting closes the window first, which would only minimise it and go on running.
        ExitRequested = true;
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    RestoreGeometry();
    PageControl1->setCurrentIndex(0);
    RefreshConfigList();
    // Comes after the geometry is restored and the lists are filled, since the minimum size
    // depends on the filled pages.
    KeepSizeAboveMinimum();
    InstallMinimizeHandlers();
    Engine.StartTimer();
    UpdateCaption();
    WatchSystemSuspend();
    // Window messages reaching the message server are handed to Dispatch, whose result goes back
    // to the server.
    AppInfo->StartMessageServer(
        [this](const platform::desktop::WindowMessage& message) { return Dispatch(message); });
}

void TMainForm::RestoreGeometry() {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QPoint position = pos();
    bool placed = false;
    // A negative top, or one within 32 pixels of the screen's bottom, is ignored, as is a left
    // outside the screen width; each axis is decided alone and an ignored one keeps the current
    // coordinate. Example: on a 1080-high screen tops 0 to 1047 are accepted.
    if (AppInfo->WindowPositionTop >= 0 && AppInfo->WindowPositionTop < screen.height() - 32) {
        position.setY(AppInfo->WindowPositionTop);
        placed = true;
    }
    if (AppInfo->WindowPositionLeft >= 0 && AppInfo->WindowPositionLeft < screen.width()) {
        position.setX(AppInfo->WindowPositionLeft);
        placed = true;
    }
    // Otherwise the window manager places the window.
    if (placed) move(position);
    // The size inside the frame is stored and restored: the frame is not known before the window
    // manager has added it, and may differ from one start to the next.
    resize(AppInfo->WindowWidth, AppInfo->WindowHeight);
    // The window is not shown yet, so this fits by resize and move.
    FitIntoScreen();
    // The splitter shares out the width it has; any difference would come off the panel.
    Splitter->setSizes(
        {AppInfo->SplitterPosition,
         std::max(width() - Splitter->handleWidth() - AppInfo->SplitterPosition, 1)});
    // The four stored widths go to the button, key, auto-repeat and comment columns in that order,
    // as StoreGeometry saves them.
    const int widths[] = {AppInfo->ListColumnWidthButton, AppInfo->ListColumnWidthKeyboard,
                          AppInfo->ListColumnWidthAuto, AppInfo->ListColumnWidthComment};
    for (int c = 0; c < 4; ++c) lvButtonList->setColumnWidth(c, widths[c]);
    // A stored font size of 0 keeps the form's font; the same holds for the button list below.
    if (AppInfo->FontSizeProfileList != 0) {
        QFont font = lbConfigList->font();
        font.setPointSize(AppInfo->FontSizeProfileList);
        lbConfigList->setFont(font);
    }
    if (AppInfo->FontSizeButtonList != 0) {
        QFont font = lvButtonList->font();
        font.setPointSize(AppInfo->FontSizeButtonList);
        lvButtonList->setFont(font);
    }
}

void TMainForm::KeepSizeAboveMinimum() {
    // Smaller than the form allows (older settings files hold a height of 500), the window would
    // be resized as it first shows, which brings a window that starts minimised up normal. The
    // pages filled while hidden have not yet told the layout what they need.
    for (QWidget* child : findChildren<QWidget*>()) child->updateGeometry();
    // Each dimension only grows: 800x500 with a hint of 700x560 becomes 800x560.
    resize(size().expandedTo(minimumSizeHint()));
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // From here FitIntoScreen uses one setGeometry request and StoreGeometry saves the geometry.
    Shown = true;
    // The frame is known only once the window manager has put it round the window.
    windowHandle()->installEventFilter(this);
    WindowMirror.MainWindow = static_cast<platform::output::WindowId>(winId());
}

void TMainForm::WatchFrame(const QEvent& event) {
    const QEvent::Type type = event.type();
    if (type != QEvent::Expose && type != QEvent::Move && type != QEvent::Resize) return;
    const QMargins frame = windowHandle()->frameMargins();
    // A null margin means no frame yet; the last known Frame is kept.
    if (frame.isNull()) return;
    Frame = frame;
    // Once it is known, the frame too must fit the screen; once it does, the user decides. The
    // window manager may still be placing the window when the first request goes out, so a few
    // more are made while it does not fit.
    if (FramedFitsLeft == 0) return;
    // Each frame event while tries remain uses one; once it fits, or the last try is spent, later
    // moves and resizes are left alone.
    --FramedFitsLeft;
    if (FitIntoScreen()) FramedFitsLeft = 0;
}

QRect TMainForm::OuterGeometry() const {
    const QWindow* window = windowHandle();
    // The QWindow's geometry is the client area; adding Frame gives the outer rectangle, equal to
    // the inner one while Frame is null.
    return (window != nullptr ? window->geometry() : geometry()).marginsAdded(Frame);
}

bool TMainForm::FitIntoScreen() {
    const QRect outer = OuterGeometry();
    // The screen under the centre comes first, then the one under the top-left corner, then the
    // primary screen, so a window off every screen is brought back to the primary one.
    const QScreen* screen = QGuiApplication::screenAt(outer.center());
    if (screen == nullptr) screen = QGuiApplication::screenAt(outer.topLeft());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    const QRect fitted = FitRect(outer, screen->availableGeometry());
    // True when nothing had to change, which ends the retries in WatchFrame.
    if (fitted == outer) return true;
    if (Shown) {
        // Place and size in one request, both inside the frame.
        windowHandle()->setGeometry(fitted.marginsRemoved(Frame));
    } else {
        resize(fitted.size());
        move(fitted.topLeft());
    }
    return false;
}

void TMainForm::StoreGeometry() {
    // A window that was never shown has not been laid out: what was restored stays.
    if (!Shown) return;
    const QRect outer = OuterGeometry();
    // The position is stored with the frame and the size without it, matching move and resize in
    // RestoreGeometry.
    AppInfo->WindowPositionTop = outer.top();
    AppInfo->WindowPositionLeft = outer.left();
    AppInfo->WindowWidth = width();
    AppInfo->WindowHeight = height();
    // The left panel's width comes back as the splitter's first size.
    AppInfo->SplitterPosition = LeftPanel->width();
    AppInfo->ListColumnWidthButton = lvButtonList->columnWidth(0);
    AppInfo->ListColumnWidthKeyboard = lvButtonList->columnWidth(1);
    AppInfo->ListColumnWidthAuto = lvButtonList->columnWidth(2);
    AppInfo->ListColumnWidthComment = lvButtonList->columnWidth(3);
}

void TMainForm::FormDestroy() {
    // The timer stops before geometry and settings are saved, and the engine shuts down only after
    // the save.
    Engine.StopTimer();
    StoreGeometry();
    AppInfo->SaveIniFile();
    Engine.Shutdown();
    // The saves at exit are told now: nothing queued runs after this.
    SetWriteFailureNotifier({});
    ShowWriteFailures();
}

void TMainForm::ShowWriteFailures() {
    const std::vector<TWriteFailure> failures = TakeWriteFailures();
    // Without a MessageBox callback the failures taken here are not shown.
    if (!failures.empty() && AppInfo->MessageBox) {
        AppInfo->MessageBox(WriteFailureText(failures), QStringLiteral("Error"));
    }
}

void TMainForm::FormActivate() {
    // Shown once the activation is over, not from inside it.
    if (!AppInfo->FirstStart || GreetingQueued) return;
    GreetingQueued = true;
    QMetaObject::invokeMethod(this, &TMainForm::ShowGreeting, Qt::QueuedConnection);
}

// ---- caption, minimise, restore and the tray ------------------------------------------------

void TMainForm::UpdateCaption() {
    QString caption = QString::fromLatin1(kCaption);
    if (MMDisableJoystick->isChecked()) caption += QStringLiteral(" (Suspended)");
    const QListWidgetItem* current = lbConfigList->currentItem();
    // Example: suspended with the profile Default, the base caption is followed by " (Suspended) :
    // Default"; with no current item it ends in " : ".
    caption += QStringLiteral(" : ") + (current != nullptr ? current->text() : QString());
    setWindowTitle(caption);
    const int count = JoystickCount.load();
    // Counts 0 and 1 take the singular wording, as in "0 joystick is detected."
    lblJoystickStatus->setText(count < 2 ? QStringLiteral("%1 joystick is detected.").arg(count)
                                         : QStringLiteral("%1 joysticks are detected.").arg(count));
}

// ---- closing --------------------------------------------------------------------------------

void TMainForm::closeEvent(QCloseEvent* event) {
    // Without an explicit exit (the Exit commands or a failed start), the window only minimises
    // when the setting asks for it.
    if (!ExitRequested && AppInfo->ExitMeansMinimize) {
        LogFile.DebugF("OnCloseQuery [CanClose=false]");
        event->ignore();
        MinimizeApplication();
        return;
    }
    LogFile.DebugF("OnCloseQuery [CanClose=true]");
    event->accept();
    // The program is ending: no tick may act on what comes to the front once the window is gone,
    // such as a linked program taking the current profile that is about to be saved.
    Engine.StopTimer();
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TMainForm::MMExitClick() {
    // Set before close so closeEvent accepts the close instead of minimising.
    ExitRequested = true;
    close();
}

// ---- menu commands --------------------------------------------------------------------------

void TMainForm::MMOpenConfigDirClick() {
    AppInfo->OpenWithShell(AppInfo->ConfigDir);
}

void TMainForm::MMOverviewClick() {
    AppInfo->OpenWithShell(AppInfo->BuildHomeUrl(QStringLiteral("en/overview")));
}

void TMainForm::MMFAQClick() {
    AppInfo->OpenWithShell(AppInfo->BuildHomeUrl(QStringLiteral("en/faq")));
}

void TMainForm::MMDisableAppLinkClick(bool checked) {
    // The checked state comes from the action that fired and is copied to its twin in the other
    // menu before the engine is told.
    MMDisableAppLink->setChecked(checked);
    PMTaskTrayDisableAppLink->setChecked(checked);
    Engine.SuspendAppLinks(checked);
}

void TMainForm::MMDisableJoystickClick(bool checked) {
    MMDisableJoystick->setChecked(checked);
    PMTaskTrayDisableJoystick->setChecked(checked);
    Engine.SuspendJoystickProcessing(checked);
    // Puts " (Suspended)" into the caption or takes it out.
    UpdateCaption();
}

void TMainForm::btnDetectClick() {
    Engine.Redetect();
    // The caption's status line shows the new joystick count.
    UpdateCaption();
}

// ---- profile list ---------------------------------------------------------------------------

void TMainForm::RefreshConfigList() {
    // Blocking the list's signals keeps clear and setCurrentRow from reaching lbConfigListClick
    // and loading the profile again.
    const QSignalBlocker blockList(lbConfigList);
    lbConfigList->clear();
    lbConfigList->addItems(ConfigFileManager->ConfigNames);
    lbConfigList->setCurrentRow(ConfigFileManager->CurrentIndex);
    RefreshButtonList();
    // New, Copy, Rename and Delete change the current profile without a change notice.
    UpdateCaption();
}

void TMainForm::lbConfigListClick() {
    // Row -1, no selection, loads nothing.
    if (lbConfigList->currentRow() >= 0) {
        ConfigFileManager->LoadConfigFile(lbConfigList->currentRow(), false);
    }
}

void TMainForm::lbConfigListMouseDown(const QPoint& position) {
    const QModelIndex under = lbConfigList->indexAt(position);
    // A right click on empty space below the items picks the last profile.
    const int index = under.isValid() ? under.row() : lbConfigList->count() - 1;
    ConfigFileManager->LoadConfigFile(index, false);
    // exec blocks until the menu closes.
    PMConfigList->exec(lbConfigList->viewport()->mapToGlobal(position));
}

void TMainForm::btnAddNewClick() {
    // Each of these commands refreshes the lists only when the manager reports success; saving
    // changes no list.
    if (ConfigFileManager->NewConfigFile()) RefreshConfigList();
}

void TMainForm::btnCopyClick() {
    if (ConfigFileManager->CopyConfigFile(lbConfigList->currentRow())) RefreshConfigList();
}

void TMainForm::btnRenameClick() {
    if (ConfigFileManager->RenameConfigFile(lbConfigList->currentRow())) RefreshConfigList();
}

void TMainForm::btnDeleteClick() {
    if (ConfigFileManager->DeleteConfigFile(lbConfigList->currentRow())) RefreshConfigList();
}

void TMainForm::btnSaveClick() {
    ConfigFileManager->SaveConfigFile(lbConfigList->currentRow());
}

// ---- joystick tabs and the button list ------------------------------------------------------

void TMainForm::AddButtonRows(int count, int firstSlot, int step) {
    for (int i = 0; i < count; ++i) {
        // Example: count 3, first slot 10, step 2 adds slots 10, 12 and 14. The slot is kept in
        // column 0's UserRole for later lookups; the other columns hold placeholders until
        // RefreshButtonRow fills them.
        const int slot = firstSlot + i * step;
        auto* row = new QTreeWidgetItem(
            lvButtonList,
            {GetButtonName(slot), QStringLiteral("Disabled"), QStringLiteral("OFF"), QString()});
        row->setData(0, Qt::UserRole, slot);
        row->setTextAlignment(2, Qt::AlignCenter);
    }
}

void TMainForm::RefreshButtonList() {
    Updating = true;
    {
        // The profile is switched and its counts clamped as one step under csTimer. Example: a
        // stored joystick count of 0 becomes 1, so one joystick tab is made.
        const std::lock_guard lock(csTimer);
        ShownProfile = ConfigFileManager->CurrentConfig;
        ShownProfile->NumberOfJoysticks =
            std::clamp(ShownProfile->NumberOfJoysticks, 1, MaxJoysticks);
        ShownProfile->NumberOfButtons =
            std::clamp(ShownProfile->NumberOfButtons, 1, MaxNumberOfButtons);
    }
    const TConfigFile& profile = *ShownProfile;
    // Read before the tabs are rebuilt, since rebuilding selects tab 0.
    const bool optionsShown = PageControl1->currentIndex() == 1;

    tcJoystick->hide();
    // Keeps tcJoystickChange from running for each tab removed, added or selected.
    const QSignalBlocker blockTabs(tcJoystick);
    while (tcJoystick->count() > 0) tcJoystick->removeTab(0);
    for (int j = 1; j <= profile.NumberOfJoysticks; ++j) {
        tcJoystick->addTab(QStringLiteral("Joystick %1").arg(j));
    }
    // Options is always the last tab; tcJoystickChange tells it by that.
    tcJoystick->addTab(QStringLiteral("Options"));
    tcJoystick->setCurrentIndex(0);

    lvButtonList->clear();
    for (const TButtonRows& run : ButtonListRows(profile.DisplayMode, profile.UseDiagonalInput,
                                                 profile.UsePOV8Way, profile.NumberOfButtons)) {
        AddButtonRows(run.Count, run.FirstSlot, run.Step);
    }
    for (int r = 0; r < lvButtonList->topLevelItemCount(); ++r) {
        RefreshButtonRow(lvButtonList->topLevelItem(r));
    }
    lvButtonList->setCurrentItem(lvButtonList->topLevelItem(0));
    // The Options tab is selected again if it was open, and the page follows.
    if (optionsShown) tcJoystick->setCurrentIndex(tcJoystick->count() - 1);
    PageControl1->setCurrentIndex(optionsShown ? 1 : 0);
    tcJoystick->show();
    LoadOptionsPage();
    Updating = false;
}

void TMainForm::RefreshButtonRow(QTreeWidgetItem* row) {
    // Clamped into 0..MaxJoysticks-1, so -1 or the Options tab still index a joystick record.
    const int joystick = std::clamp(tcJoystick->currentIndex(), 0, MaxJoysticks - 1);
    const int slot = row->data(0, Qt::UserRole).toInt();
    // The record is prepared, then its description, auto-repeat text and comment fill columns 1 to
    // 3.
    WithShownProfile([&](TConfigFile& profile) {
        TJoyButton& button = profile.Joysticks[joystick].Buttons[slot];
        button.Prepare();
        row->setText(1, button.GetDescription());
        row->setText(2, button.GetAutoRepeatText());
        row->setText(3, button.Comment);
    });
}

void TMainForm::tcJoystickChange(int index) {
    // The Options tab only switches the page; the rows are left as they are.
    if (index == tcJoystick->count() - 1) {
        PageControl1->setCurrentIndex(1);
        return;
    }
    PageControl1->setCurrentIndex(0);
    for (int r = 0; r < lvButtonList->topLevelItemCount(); ++r) {
        RefreshButtonRow(lvButtonList->topLevelItem(r));
    }
    // Repaints the rows so the highlights follow the newly shown joystick.
    lvButtonList->viewport()->update();
}

void TMainForm::lvButtonListDblClick() {
    QTreeWidgetItem* row = lvButtonList->currentItem();
    if (row == nullptr) return;
    // Without an assign dialog the row is still refreshed.
    if (AssignDialog != nullptr) {
        AssignDialog->Execute(tcJoystick->currentIndex(), row->data(0, Qt::UserRole).toInt(),
                              row->text(0));
    }
    // Whatever the outcome: the row shows the record again and the record is prepared.
    RefreshButtonRow(row);
}

void TMainForm::InvalidateHighlights() {
    tcJoystick->update();
    lvButtonList->viewport()->update();
}

std::optional<QColor> TMainForm::TabHighlight(int tab) const {
    // A tab is coloured only while the window is active, a highlight setting is on and its
    // joystick has a button down; colours repeat every eight, so tab 9 uses colour 1.
    if (!isActiveWindow() || !(AppInfo->HighlightButtons || AppInfo->HighlightButtonsForAllTabs) ||
        tab < 0 || tab >= MaxJoysticks || !AnyButtonPressed[tab].load()) {
        return std::nullopt;
    }
    return QColor(HighlightColors[tab % 8]);
}

std::optional<QColor> TMainForm::lvButtonListCustomDrawItem(int slot) const {
    if (!isActiveWindow() || slot < 0 || slot >= NumButtons) return std::nullopt;
    // Only detected joysticks, at most MaxJoysticks, are checked.
    const int count = std::min(JoystickCount.load(), MaxJoysticks);
    // With HighlightButtons only the shown joystick counts, and a row not pressed there stays
    // plain.
    if (AppInfo->HighlightButtons) {
        const int shown = tcJoystick->currentIndex();
        if (shown >= 0 && shown < count && ButtonPressed[shown][slot].load()) {
            return QColor(HighlightColors[shown % 8]);
        }
        return std::nullopt;
    }
    if (!AppInfo->HighlightButtonsForAllTabs) return std::nullopt;
    std::optional<QColor> colour;
    // With the all-tabs setting the pressed joystick with the highest index decides: joysticks 0
    // and 2 both pressed give colour 2.
    for (int j = 0; j < count; ++j) {
        if (ButtonPressed[j][slot].load()) colour = QColor(HighlightColors[j % 8]);
    }
    return colour;
}
