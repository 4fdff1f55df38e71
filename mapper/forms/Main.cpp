#include "Main.h"

#include "AppInfo.h"
#include "AppLink/AppLinkManager.h"
#include "ConfigFile.h"
#include "DeviceConfigDlg.h"
#include "FormFont.h"
#include "JoystickDI.h"
#include "NameDlg.h"
#include "RecvMessage.h"
#include "Timer.h"
#include "Utils/LogFile.h"
#include "Utils/Utils.h"
#include "platform/desktop/WindowMessages.h"
#include "platform/text/Text.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDBusConnection>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

TMainForm* MainForm = nullptr;

namespace {

using platform::desktop::WindowMessage;
namespace wm = platform::desktop;

constexpr const char* kUnit = "Main";
constexpr const char* kCaption = "Marvokin Ver5.9";
constexpr int kMaxRemoteButton = 31;
constexpr int kDesignClientWidth = 682;
constexpr int kDesignClientHeight = 503;
// Power events of WM_POWERBROADCAST.
constexpr std::int64_t PBT_APMSUSPEND = 4;
constexpr std::int64_t PBT_APMRESUMESUSPEND = 7;

const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class TMessageEvent : public QEvent {
public:
    explicit TMessageEvent(WindowMessage message)
        : QEvent(kMessageEvent), Message(std::move(message)) {}
    WindowMessage Message;
};

// Tabs painted by the form: a pressed joystick colours its tab.
class TJoystickTabBar : public QTabBar {
public:
    explicit TJoystickTabBar(TMainForm* form) : QTabBar(form), Form(form) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (int i = 0; i < count(); ++i) {
            const QRect rect = tabRect(i);
            const bool selected = i == currentIndex();
            const std::optional<QColor> highlight = Form->TabHighlight(i);
            painter.fillRect(rect, highlight ? *highlight : palette().color(QPalette::Button));
            painter.setPen(palette().color(selected ? QPalette::Dark : QPalette::Mid));
            painter.drawRect(rect.adjusted(0, 0, -1, selected ? 0 : -1));
            painter.setPen(palette().color(QPalette::ButtonText));
            const QPoint origin = rect.topLeft() + QPoint(selected ? 7 : 3, 3);
            painter.drawText(QRect(origin, rect.bottomRight()), Qt::AlignLeft | Qt::AlignTop,
                             tabText(i));
        }
    }
    QSize tabSizeHint(int index) const override {
        const QSize text = fontMetrics().size(Qt::TextSingleLine, tabText(index));
        return {text.width() + 16, text.height() + 8};
    }

private:
    TMainForm* Form;
};

// Rows of pressed inputs get the joystick's colour behind their text.
class THighlightDelegate : public QStyledItemDelegate {
public:
    THighlightDelegate(TMainForm* form, QObject* parent)
        : QStyledItemDelegate(parent), Form(form) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int slot = index.siblingAtColumn(0).data(Qt::UserRole).toInt();
        if (const std::optional<QColor> colour = Form->lvButtonListCustomDrawItem(slot)) {
            painter->fillRect(option.rect, *colour);
        }
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    TMainForm* Form;
};

// The program's icon, drawn here: a pad with two sticks.
QIcon ProgramIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(40, 90, 170));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(2, 8, 28, 16), 7, 7);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(10, 16), 3.5, 3.5);
    painter.drawEllipse(QPointF(22, 16), 3.5, 3.5);
    return QIcon(pixmap);
}

QPushButton* MakeButton(const QString& caption, const char* name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QAction* MakeAction(QMenu* menu, const QString& caption, const char* name) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

}  // namespace

// The profile manager's questions as modal boxes over the main window.
class TMainForm::TPrompts : public TProfilePrompts {
public:
    explicit TPrompts(TMainForm* owner) : Owner(owner) {}

    QString InputName(const QString& caption, const QString& text) override {
        TInputNameDialog dialog(Owner);
        dialog.setWindowTitle(caption);
        dialog.editNewFileName->setText(text);
        dialog.exec();
        return dialog.editNewFileName->text();
    }
    TAnswer Ask(const QString& caption, const QString& text, bool withCancel) override {
        QMessageBox box(QMessageBox::NoIcon, caption, text,
                        QMessageBox::Yes | QMessageBox::No |
                            (withCancel ? QMessageBox::Cancel : QMessageBox::NoButton),
                        Owner);
        switch (box.exec()) {
            case QMessageBox::Yes:
                return Yes;
            case QMessageBox::No:
                return No;
            default:
                return withCancel ? Cancel : No;
        }
    }
    void ShowError(const QString& caption, const QString& text) override {
        QMessageBox::critical(Owner, caption, text);
    }

private:
    TMainForm* Owner;
};

TMainForm::TMainForm()
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint),
      Prompts(std::make_unique<TPrompts>(this)) {
    MainForm = this;
    setObjectName(QStringLiteral("MainForm"));
    setFont(FormFont(QStringLiteral("Calibri"), 15));
    setWindowIcon(ProgramIcon());
    CreateComponents();
    CreateMenus();
    CreateTray();
    FormCreate();
}

TMainForm::~TMainForm() {
    FormDestroy();
    MainForm = nullptr;
}

void TMainForm::CreateComponents() {
    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setChildrenCollapsible(false);
    setCentralWidget(Splitter);

    LeftPanel = new QWidget(Splitter);
    LeftPanel->setObjectName(QStringLiteral("LeftPanel"));
    auto* left = new QVBoxLayout(LeftPanel);
    left->setContentsMargins(4, 4, 0, 4);
    lbConfigList = new QListWidget(LeftPanel);
    lbConfigList->setObjectName(QStringLiteral("lbConfigList"));
    lbConfigList->setContextMenuPolicy(Qt::CustomContextMenu);
    lbConfigList->setStyleSheet(QStringLiteral("QListWidget::item { height: 18px; }"));
    left->addWidget(lbConfigList);
    auto* buttons = new QGridLayout;
    btnAddNew = MakeButton(QStringLiteral("Create"), "btnAddNew", LeftPanel);
    btnRename = MakeButton(QStringLiteral("Rename"), "btnRename", LeftPanel);
    btnCopy = MakeButton(QStringLiteral("Copy"), "btnCopy", LeftPanel);
    btnDelete = MakeButton(QStringLiteral("Delete"), "btnDelete", LeftPanel);
    buttons->addWidget(btnAddNew, 0, 0);
    buttons->addWidget(btnRename, 0, 1);
    buttons->addWidget(btnCopy, 1, 0);
    buttons->addWidget(btnDelete, 1, 1);
    left->addLayout(buttons);

    tcJoystickPanel = new QWidget(Splitter);
    auto* right = new QVBoxLayout(tcJoystickPanel);
    right->setContentsMargins(0, 4, 4, 4);
    right->setSpacing(0);
    tcJoystick = new TJoystickTabBar(this);
    tcJoystick->setObjectName(QStringLiteral("tcJoystick"));
    tcJoystick->setExpanding(false);
    tcJoystick->setDrawBase(false);
    right->addWidget(tcJoystick);
    PageControl1 = new QStackedWidget(tcJoystickPanel);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setFrameShape(QFrame::StyledPanel);
    right->addWidget(PageControl1, 1);

    tsJoystick = new QWidget(PageControl1);
    auto* page = new QVBoxLayout(tsJoystick);
    lvButtonList = new QTreeWidget(tsJoystick);
    lvButtonList->setObjectName(QStringLiteral("lvButtonList"));
    lvButtonList->setRootIsDecorated(false);
    lvButtonList->setUniformRowHeights(true);
    lvButtonList->setAllColumnsShowFocus(true);
    lvButtonList->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvButtonList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvButtonList->setContextMenuPolicy(Qt::CustomContextMenu);
    lvButtonList->setItemDelegate(new THighlightDelegate(this, lvButtonList));
    lvButtonList->setHeaderLabels({QStringLiteral("Button"), QStringLiteral("Function"),
                                   QStringLiteral("Auto"), QStringLiteral("Comment")});
    lvButtonList->headerItem()->setTextAlignment(2, Qt::AlignCenter);
    lvButtonList->header()->setStretchLastSection(false);
    const int initialWidths[] = {75, 200, 42, 75};
    for (int c = 0; c < 4; ++c) lvButtonList->setColumnWidth(c, initialWidths[c]);
    page->addWidget(lvButtonList, 1);
    auto* pageButtons = new QHBoxLayout;
    btnEditSelected =
        MakeButton(QStringLiteral("Edit button assignment"), "btnEditSelected", tsJoystick);
    btnConfigWizard =
        MakeButton(QStringLiteral("Bulk assignment wizard"), "btnConfigWizard", tsJoystick);
    pageButtons->addWidget(btnEditSelected);
    pageButtons->addWidget(btnConfigWizard);
    pageButtons->addStretch();
    page->addLayout(pageButtons);
    PageControl1->addWidget(tsJoystick);

    tsOptions = new QWidget(PageControl1);
    auto* options = new QGridLayout(tsOptions);
    lblJoystickStatus = new QLabel(tsOptions);
    lblJoystickStatus->setObjectName(QStringLiteral("lblJoystickStatus"));
    QFont bold = lblJoystickStatus->font();
    bold.setBold(true);
    lblJoystickStatus->setFont(bold);
    btnDetect = MakeButton(QStringLiteral("Refresh"), "btnDetect", tsOptions);
    btnCalibrate = MakeButton(QStringLiteral("Configure"), "btnCalibrate", tsOptions);
    options->addWidget(lblJoystickStatus, 0, 0);
    options->addWidget(btnDetect, 0, 1);
    options->addWidget(btnCalibrate, 0, 2);
    options->setColumnStretch(0, 1);
    options->setRowStretch(1, 1);
    PageControl1->addWidget(tsOptions);

    // A choice by mouse or keyboard; the list's own refreshes block the signal.
    connect(lbConfigList, &QListWidget::currentRowChanged, this, [this] { lbConfigListClick(); });
    connect(lbConfigList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { lbConfigListMouseDown(position); });
    connect(btnAddNew, &QPushButton::clicked, this, &TMainForm::btnAddNewClick);
    connect(btnRename, &QPushButton::clicked, this, &TMainForm::btnRenameClick);
    connect(btnCopy, &QPushButton::clicked, this, &TMainForm::btnCopyClick);
    connect(btnDelete, &QPushButton::clicked, this, &TMainForm::btnDeleteClick);
    connect(tcJoystick, &QTabBar::currentChanged, this, &TMainForm::tcJoystickChange);
    connect(lvButtonList, &QTreeWidget::itemActivated, this, [this] { lvButtonListDblClick(); });
    connect(btnEditSelected, &QPushButton::clicked, this, &TMainForm::lvButtonListDblClick);
    connect(btnDetect, &QPushButton::clicked, this, &TMainForm::btnDetectClick);
    connect(lvButtonList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PMButtonList->popup(lvButtonList->viewport()->mapToGlobal(at));
    });
}

void TMainForm::CreateMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("File(&F)"));
    connect(MakeAction(file, QStringLiteral("&New"), "MMAddNewConfiguration"), &QAction::triggered,
            this, &TMainForm::btnAddNewClick);
    connect(MakeAction(file, QStringLiteral("&Save"), "MMSaveConfiguration"), &QAction::triggered,
            this, &TMainForm::btnSaveClick);
    connect(MakeAction(file, QStringLiteral("&Rename"), "MMRenameConfiguration"),
            &QAction::triggered, this, &TMainForm::btnRenameClick);
    connect(MakeAction(file, QStringLiteral("&Copy"), "MMCopyConfiguration"), &QAction::triggered,
            this, &TMainForm::btnCopyClick);
    connect(MakeAction(file, QStringLiteral("&Delete"), "MMDeleteConfiguration"),
            &QAction::triggered, this, &TMainForm::btnDeleteClick);
    file->addSeparator();
    connect(MakeAction(file, QStringLiteral("Open file folder in Explorer"), "MMOpenConfigDir"),
            &QAction::triggered, this, &TMainForm::MMOpenConfigDirClick);
    file->addSeparator();
    connect(MakeAction(file, QStringLiteral("Exit (&X)"), "MMExit"), &QAction::triggered, this,
            &TMainForm::MMExitClick);

    // The dialogs behind these commands are not part of the program yet.
    QMenu* settings = menuBar()->addMenu(QStringLiteral("Settings(&S)"));
    MakeAction(settings, QStringLiteral("Preferences...(&P)"), "MMPreference");
    MakeAction(settings, QStringLiteral("Configure joysticks... (&C)"), "MMJoystickProperty");
    MakeAction(settings, QStringLiteral("Associate profiles with applications... (&A)"),
               "MMAppLink");

    QMenu* suspend = menuBar()->addMenu(QStringLiteral("Suspend"));
    MMDisableAppLink = MakeAction(
        suspend,
        QStringLiteral("Suspend auto-association of profiles with applications (temporarily)"),
        "MMDisableAppLink");
    MMDisableJoystick =
        MakeAction(suspend, QStringLiteral("Suspend processing of joystick input (temporarily)"),
                   "MMDisableJoystick");

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help(&H)"));
    connect(MakeAction(help, QStringLiteral("Overview (&O)"), "MMOverview"), &QAction::triggered,
            this, &TMainForm::MMOverviewClick);
    connect(MakeAction(help, QStringLiteral("FAQ (&Q)"), "MMFAQ"), &QAction::triggered, this,
            &TMainForm::MMFAQClick);
    help->addSeparator();
    MakeAction(help, QStringLiteral("README (&R)"), "MMManual");
    MakeAction(help, QStringLiteral("Change History (&C)"), "MMChanges");
    MakeAction(help, QStringLiteral("About(&A)"), "MMAbout");

    PMConfigList = new QMenu(this);
    PMConfigList->setObjectName(QStringLiteral("PMConfigList"));
    connect(PMConfigList->addAction(QStringLiteral("&New")), &QAction::triggered, this,
            &TMainForm::btnAddNewClick);
    connect(PMConfigList->addAction(QStringLiteral("&Save")), &QAction::triggered, this,
            &TMainForm::btnSaveClick);
    connect(PMConfigList->addAction(QStringLiteral("&Rename")), &QAction::triggered, this,
            &TMainForm::btnRenameClick);
    connect(PMConfigList->addAction(QStringLiteral("&Copy")), &QAction::triggered, this,
            &TMainForm::btnCopyClick);
    connect(PMConfigList->addAction(QStringLiteral("&Delete")), &QAction::triggered, this,
            &TMainForm::btnDeleteClick);

    PMButtonList = new QMenu(this);
    PMButtonList->setObjectName(QStringLiteral("PMButtonList"));
    connect(PMButtonList->addAction(QStringLiteral("Edit this button assignment")),
            &QAction::triggered, this, &TMainForm::lvButtonListDblClick);
}

void TMainForm::CreateTray() {
    PMTaskTray = new QMenu(this);
    PMTaskTray->setObjectName(QStringLiteral("PMTaskTray"));
    PMTaskTrayLine = PMTaskTray->addSeparator();
    PMTaskTrayLine->setObjectName(QStringLiteral("PMTaskTrayLine"));
    PMTaskTrayDisableAppLink =
        MakeAction(PMTaskTray, MMDisableAppLink->text(), "PMTaskTrayDisableAppLink");
    PMTaskTrayDisableJoystick =
        MakeAction(PMTaskTray, MMDisableJoystick->text(), "PMTaskTrayDisableJoystick");
    PMTaskTray->addSeparator();
    connect(MakeAction(PMTaskTray, QStringLiteral("Detect joysticks"), "PMTaskTrayDetect"),
            &QAction::triggered, this, &TMainForm::btnDetectClick);
    connect(MakeAction(PMTaskTray, QStringLiteral("Open main window (&O)"), "PMTaskTrayOpen"),
            &QAction::triggered, this, &TMainForm::PMTaskTrayOpenClick);
    connect(MakeAction(PMTaskTray, QStringLiteral("Terminate Marvokin (&X)"), "PMTaskTrayExit"),
            &QAction::triggered, this, &TMainForm::MMExitClick);

    for (QAction* action : {MMDisableAppLink, PMTaskTrayDisableAppLink}) {
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, &TMainForm::MMDisableAppLinkClick);
    }
    for (QAction* action : {MMDisableJoystick, PMTaskTrayDisableJoystick}) {
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, &TMainForm::MMDisableJoystickClick);
    }

    TrayIcon = new QSystemTrayIcon(windowIcon(), this);
    TrayIcon->setToolTip(QStringLiteral("Marvokin"));
    TrayIcon->setContextMenu(PMTaskTray);
    connect(PMTaskTray, &QMenu::aboutToShow, this, &TMainForm::RebuildTrayMenu);
    connect(TrayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) TrayIconClick();
            });
    TrayIcon->show();
}

void TMainForm::FormCreate() {
    InputDevicesReady = InitInputDevices();
    if (!InputDevicesReady) {
        DeinitInputDevices();
        QMessageBox::critical(
            nullptr, QStringLiteral("Could't detect joysticks!"),
            QStringLiteral(
                "Make sure joysticks are connected and DirectX 8 (or higher) is installed."));
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    RecvMessage = new TRecvMessage();
    ConfigFileManager = new TConfigFileManager(Prompts.get());
    ConfigFileManager->Init();
    AppLinkManager = new TAppLinkManager();
    AppLinkManager->Load(AppInfo->ConfigDir);
    SetEngineHost(this);
    RestoreGeometry();
    PageControl1->setCurrentIndex(0);
    RefreshConfigList();
    if (InputDevicesReady) {
        TimerInit();
        TimerStarted = true;
    }
    UpdateCaption();
    WatchSystemSuspend();
    AppInfo->StartMessageServer([this](const WindowMessage& message) { return Dispatch(message); });
}

void TMainForm::RestoreGeometry() {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QPoint position = pos();
    if (AppInfo->WindowPositionTop >= 0 && AppInfo->WindowPositionTop < screen.height() - 32) {
        position.setY(AppInfo->WindowPositionTop);
    }
    if (AppInfo->WindowPositionLeft >= 0 && AppInfo->WindowPositionLeft < screen.width()) {
        position.setX(AppInfo->WindowPositionLeft);
    }
    move(position);
    // The outer size; the frame is taken off once it is known (showEvent).
    resize(AppInfo->WindowWidth, AppInfo->WindowHeight);
    Splitter->setSizes(
        {AppInfo->SplitterPosition, std::max(AppInfo->WindowWidth - AppInfo->SplitterPosition, 1)});
    const int widths[] = {AppInfo->ListColumnWidthButton, AppInfo->ListColumnWidthKeyboard,
                          AppInfo->ListColumnWidthAuto, AppInfo->ListColumnWidthComment};
    for (int c = 0; c < 4; ++c) lvButtonList->setColumnWidth(c, widths[c]);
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

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!SizeAdjusted) {
        SizeAdjusted = true;
        QTimer::singleShot(0, this, [this] {
            const QSize frame = frameGeometry().size() - size();
            resize(AppInfo->WindowWidth - frame.width(), AppInfo->WindowHeight - frame.height());
        });
    }
    WindowMirror.MainWindow = static_cast<platform::output::WindowId>(winId());
}

void TMainForm::StoreGeometry() {
    const QRect frame = frameGeometry();
    AppInfo->WindowPositionTop = frame.top();
    AppInfo->WindowPositionLeft = frame.left();
    AppInfo->WindowWidth = frame.width();
    AppInfo->WindowHeight = frame.height();
    AppInfo->SplitterPosition = LeftPanel->width();
    AppInfo->ListColumnWidthButton = lvButtonList->columnWidth(0);
    AppInfo->ListColumnWidthKeyboard = lvButtonList->columnWidth(1);
    AppInfo->ListColumnWidthAuto = lvButtonList->columnWidth(2);
    AppInfo->ListColumnWidthComment = lvButtonList->columnWidth(3);
}

void TMainForm::FormDestroy() {
    if (TimerStarted) TimerTerminate();
    TimerStarted = false;
    SetEngineHost(nullptr);
    StoreGeometry();
    AppInfo->SaveIniFile();
    if (InputDevicesReady) DeinitInputDevices();
    InputDevicesReady = false;
    delete AppLinkManager;
    AppLinkManager = nullptr;
    delete ConfigFileManager;
    ConfigFileManager = nullptr;
    delete RecvMessage;
    RecvMessage = nullptr;
}

void TMainForm::FormActivate() {
    // The greeting of a first start is shown here once it exists; a start is a start all the same.
    AppInfo->FirstStart = false;
}

// ---- window messages ------------------------------------------------------------------------

bool TMainForm::event(QEvent* event) {
    if (event->type() == kMessageEvent) {
        Dispatch(static_cast<TMessageEvent*>(event)->Message);
        return true;
    }
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
        if (event->type() == QEvent::WindowActivate) FormActivate();
        InvalidateHighlights();
    }
    return QMainWindow::event(event);
}

void TMainForm::Post(const WindowMessage& message) {
    QCoreApplication::postEvent(this, new TMessageEvent(message));
}

std::int64_t TMainForm::Dispatch(const WindowMessage& message) {
    switch (message.message) {
        case wm::WM_QUERYENDSESSION:
            return OnQueryEndSession();
        case wm::WM_COPYDATA:
            OnQxdSwitchFileStr(message.data);
            break;
        case wm::WM_POWERBROADCAST:
            OnPowerBroadcast(message.wParam);
            break;
        case wm::WM_QXD_RESTORE:
            OnQxdRestore();
            break;
        case wm::WM_QXD_STATUS_CHANGED:
            OnStatusChanged();
            break;
        case wm::WM_QXD_PROFILE_CHANGED:
            OnConfigFileChanged();
            break;
        case wm::WM_QXD_BUTTONS_CHANGED:
            OnButtonsChanged();
            break;
        case wm::WM_QXD_VJOY_SELECT:
            OnVirtualJoystickSelect(message.wParam, message.lParam);
            break;
        case wm::WM_QXD_VJOY_RELEASE:
            OnVirtualButtonRelease(message.lParam);
            break;
        case wm::WM_QXD_VJOY_PRESS:
            OnVirtualButtonPress(message.lParam);
            break;
        case wm::WM_QXD_SWITCH_FILE:
            OnQxdSwitchFileChar(message.lParam);
            break;
        case wm::WM_QXD_SHOW:
            OnRemoteRestore();
            break;
        case wm::WM_QXD_MINIMIZE:
            OnRemoteMinimize();
            break;
        default:
            break;
    }
    return 0;
}

std::int64_t TMainForm::OnQueryEndSession() {
    ExitRequested = true;
    LogFile.InfoW(QStringLiteral("Received WM_QUERYENDSESSION.  Exiting..."));
    // Closed after the answer: the sender never waits for the exit.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return 1;
}

void TMainForm::ShowSwitchFileError() {
    // Shown after the sender has its answer, and one box at a time however many fail.
    if (SwitchErrorOpen) return;
    SwitchErrorOpen = true;
    QTimer::singleShot(0, this, [this] {
        QMessageBox::critical(this, QStringLiteral("ERROR: WM_QXD_SWITCH_FILE"),
                              QStringLiteral("Cannot find a specified file!"));
        SwitchErrorOpen = false;
    });
}

void TMainForm::OnQxdSwitchFileStr(const QByteArray& data) {
    const qsizetype end = data.indexOf('\0');
    const QString name = platform::text::decode(end < 0 ? data : data.left(end));
    LogFile.InfoW(QStringLiteral("Received WM_COPYDATA Message: ") + name);
    // Only a listed profile can be chosen, so no name reaches the file system from here.
    if (ConfigFileManager->LoadConfigFile(name) < 0) ShowSwitchFileError();
}

void TMainForm::OnQxdSwitchFileChar(std::int64_t character) {
    const QChar letter(static_cast<char16_t>(character & 0xFF));
    LogFile.InfoW(QStringLiteral("Received WM_QXD_SWITCH_FILE Message: ") + letter);
    if (ConfigFileManager->LoadConfigFileByChar(letter) < 0) ShowSwitchFileError();
}

void TMainForm::OnPowerBroadcast(std::int64_t event) {
    if (event == PBT_APMSUSPEND) {
        LogFile.InfoW(QStringLiteral("Received PBT_APMSUSPEND: Disabling a timer..."));
        if (TimerStarted) TimerTerminate();
        TimerStarted = false;
        if (InputDevicesReady) DeinitInputDevices();
        InputDevicesReady = false;
    } else if (event == PBT_APMRESUMESUSPEND) {
        LogFile.InfoW(QStringLiteral("Received PBT_APMRESUMESUSPEND: Reinitializing joysticks..."));
        // A resume without a suspend before it must not leave a second timer or device set.
        if (TimerStarted) TimerTerminate();
        TimerStarted = false;
        if (InputDevicesReady) DeinitInputDevices();
        InputDevicesReady = InitInputDevices();
        UpdateCaption();
        // Without controllers the timer stays stopped rather than poll released devices.
        if (!InputDevicesReady) return;
        TimerInit();
        TimerStarted = true;
        if (MMDisableJoystick->isChecked()) TimerDisable();
    }
}

void TMainForm::WatchSystemSuspend() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return;
    bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                this, SLOT(PrepareForSleep(bool)));
}

void TMainForm::PrepareForSleep(bool start) {
    Dispatch({wm::WM_POWERBROADCAST, start ? PBT_APMSUSPEND : PBT_APMRESUMESUSPEND, 0, {}});
}

void TMainForm::OnQxdRestore() {
    LogFile.DebugF("Received WM_QXD_RESTORE Message");
    RestoreApplication();
}

void TMainForm::OnStatusChanged() {
    UpdateCaption();
}

void TMainForm::OnConfigFileChanged() {
    {
        const QSignalBlocker blockList(lbConfigList);
        lbConfigList->setCurrentRow(ConfigFileManager->CurrentIndex);
    }
    RefreshButtonList();
    UpdateCaption();
}

void TMainForm::OnButtonsChanged() {
    ButtonsChangedHandled();
    InvalidateHighlights();
}

void TMainForm::OnVirtualJoystickSelect(std::int64_t reserved, std::int64_t target) {
    if (reserved > kMaxRemoteButton || target > kMaxRemoteButton) return;
    RecvMessage->SetReservedJoystick(static_cast<int>(std::max<std::int64_t>(reserved, -1)));
    RecvMessage->SetTarget(static_cast<int>(std::max<std::int64_t>(target, -1)));
}

void TMainForm::OnVirtualButtonRelease(std::int64_t button) {
    if (button >= 0 && button <= kMaxRemoteButton) {
        RecvMessage->ReleaseButton(static_cast<int>(button));
    }
}

void TMainForm::OnVirtualButtonPress(std::int64_t button) {
    if (button >= 0 && button <= kMaxRemoteButton) {
        RecvMessage->PressButton(static_cast<int>(button));
    }
}

void TMainForm::OnRemoteRestore() {
    RestoreApplication();
}

void TMainForm::OnRemoteMinimize() {
    MinimizeApplication();
}

// ---- engine host ----------------------------------------------------------------------------

TConfigFile* TMainForm::CurrentProfile() {
    return ConfigFileManager != nullptr ? ConfigFileManager->CurrentConfig : nullptr;
}

void TMainForm::LoadConfigFile(const QString& name) {
    ConfigFileManager->LoadConfigFile(name);
}

void TMainForm::OnTargetWindowChanged(const QString& path, const QString& title) {
    ConfigFileManager->OnTargetWindowChanged(path, title);
}

void TMainForm::PostToMainWindow(std::uint32_t message) {
    Post({message, 0, 0, {}});
}

void TMainForm::PostToDeviceDialog(std::uint32_t message) {
    PostToDeviceConfigDialog(message);
}

// ---- caption, minimise, restore and the tray ------------------------------------------------

void TMainForm::UpdateCaption() {
    QString caption = QString::fromLatin1(kCaption);
    if (MMDisableJoystick->isChecked()) caption += QStringLiteral(" (Suspended)");
    const QListWidgetItem* current = lbConfigList->currentItem();
    caption += QStringLiteral(" : ") + (current != nullptr ? current->text() : QString());
    setWindowTitle(caption);
    const int count = JoystickCount.load();
    lblJoystickStatus->setText(count < 2 ? QStringLiteral("%1 joystick is detected.").arg(count)
                                         : QStringLiteral("%1 joysticks are detected.").arg(count));
}

void TMainForm::ShowBalloon(const QString& title, const QString& text) {
    TrayIcon->showMessage(title, text, QSystemTrayIcon::NoIcon, 1000);
}

void TMainForm::MinimizeApplication() {
    if (isMinimized() || isHidden()) {
        MinimizeHandler();
        return;
    }
    showMinimized();
}

void TMainForm::RestoreApplication() {
    if (isHidden()) show();
    if (isMinimized()) {
        showNormal();
    } else {
        RestoreHandler();
    }
    raise();
    activateWindow();
}

void TMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    if (isMinimized() && !WasMinimized) {
        WasMinimized = true;
        // Hidden from within the state change would upset the window manager: queued.
        QTimer::singleShot(0, this, &TMainForm::MinimizeHandler);
    } else if (!isMinimized() && WasMinimized) {
        WasMinimized = false;
        RestoreHandler();
    }
}

void TMainForm::MinimizeHandler() {
    // Without a tray there would be no way back to a hidden window.
    if (AppInfo->HideWhenMinimized && QSystemTrayIcon::isSystemTrayAvailable()) {
        LogFile.DebugF("ShowWindow(SW_HIDE)");
        hide();
    }
    WindowMirror.ShowMainForm = false;
}

void TMainForm::RestoreHandler() {
    if (!AppInfo->HideWhenMinimized) return;
    LogFile.DebugF("ShowWindow(SW_SHOW)");
    show();
    raise();
    activateWindow();
}

void TMainForm::TrayIconClick() {
    if (!WindowMirror.ShowMainForm) {
        PMTaskTrayOpenClick();
    } else if (!AppInfo->FirstStart) {
        MinimizeApplication();
    }
}

void TMainForm::PMTaskTrayOpenClick() {
    LogFile.DebugF("Restoring Main Window from Task Tray");
    RestoreApplication();
    WindowMirror.ShowMainForm = true;
    show();
}

void TMainForm::RebuildTrayMenu() {
    while (PMTaskTray->actions().front() != PMTaskTrayLine) {
        QAction* item = PMTaskTray->actions().front();
        PMTaskTray->removeAction(item);
        delete item;
    }
    const QStringList& names = ConfigFileManager->ConfigNames;
    for (int i = 0; i < names.size(); ++i) {
        auto* item = new QAction(QString(names[i]).replace(u'&', QStringLiteral("&&")), PMTaskTray);
        item->setData(i);
        item->setCheckable(true);
        item->setChecked(i == ConfigFileManager->CurrentIndex);
        connect(item, &QAction::triggered, this, [this, i] { PMTaskTrayConfigItemClick(i); });
        PMTaskTray->insertAction(PMTaskTrayLine, item);
    }
}

void TMainForm::PMTaskTrayConfigItemClick(int index) {
    ConfigFileManager->LoadConfigFile(index, false);
}

// ---- closing --------------------------------------------------------------------------------

void TMainForm::closeEvent(QCloseEvent* event) {
    if (!ExitRequested && AppInfo->ExitMeansMinimize) {
        LogFile.DebugF("OnCloseQuery [CanClose=false]");
        event->ignore();
        MinimizeApplication();
        return;
    }
    LogFile.DebugF("OnCloseQuery [CanClose=true]");
    event->accept();
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TMainForm::MMExitClick() {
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
    MMDisableAppLink->setChecked(checked);
    PMTaskTrayDisableAppLink->setChecked(checked);
    WindowMirror.AppLinksSuspended = checked;
    LogFile.InfoW(checked ? QStringLiteral("AppLink is temporarily disabled")
                          : QStringLiteral("AppLink is enabled now"));
}

void TMainForm::MMDisableJoystickClick(bool checked) {
    MMDisableJoystick->setChecked(checked);
    PMTaskTrayDisableJoystick->setChecked(checked);
    WindowMirror.JoystickSuspended = checked;
    if (checked) {
        LogFile.InfoW(QStringLiteral("Disabling joystick processing temporarily"));
        TimerDisable();
    } else {
        LogFile.InfoW(QStringLiteral("Enabling joystick processing"));
        TimerEnable();
    }
    UpdateCaption();
}

void TMainForm::btnDetectClick() {
    TimerDisable();
    DetectJoysticks();
    UpdateCaption();
    if (!MMDisableJoystick->isChecked()) TimerEnable();
}

// ---- profile list ---------------------------------------------------------------------------

void TMainForm::RefreshConfigList() {
    const QSignalBlocker blockList(lbConfigList);
    lbConfigList->clear();
    lbConfigList->addItems(ConfigFileManager->ConfigNames);
    lbConfigList->setCurrentRow(ConfigFileManager->CurrentIndex);
    RefreshButtonList();
    // New, Copy, Rename and Delete change the current profile without a change notice.
    UpdateCaption();
}

void TMainForm::lbConfigListClick() {
    if (lbConfigList->currentRow() >= 0) {
        ConfigFileManager->LoadConfigFile(lbConfigList->currentRow(), false);
    }
}

void TMainForm::lbConfigListMouseDown(const QPoint& position) {
    const QModelIndex under = lbConfigList->indexAt(position);
    const int index = under.isValid() ? under.row() : lbConfigList->count() - 1;
    ConfigFileManager->LoadConfigFile(index, false);
    PMConfigList->exec(lbConfigList->viewport()->mapToGlobal(position));
}

void TMainForm::btnAddNewClick() {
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

void TMainForm::AddButtonRow(const QString& caption, int slot) {
    auto* row = new QTreeWidgetItem(
        lvButtonList, {caption, QStringLiteral("Disabled"), QStringLiteral("OFF"), QString()});
    row->setData(0, Qt::UserRole, slot);
    row->setTextAlignment(2, Qt::AlignCenter);
}

void TMainForm::AddButtonRows(int count, int firstSlot, int step) {
    for (int i = 0; i < count; ++i) {
        const int slot = firstSlot + i * step;
        AddButtonRow(GetButtonName(slot), slot);
    }
}

void TMainForm::RefreshButtonList() {
    Updating = true;
    TConfigFile& profile = *ConfigFileManager->CurrentConfig;
    {
        const std::lock_guard lock(csTimer);
        profile.NumberOfJoysticks = std::clamp(profile.NumberOfJoysticks, 1, MaxJoysticks);
        profile.NumberOfButtons = std::clamp(profile.NumberOfButtons, 1, MaxNumberOfButtons);
    }
    const bool optionsShown = PageControl1->currentIndex() == 1;

    tcJoystick->hide();
    const QSignalBlocker blockTabs(tcJoystick);
    while (tcJoystick->count() > 0) tcJoystick->removeTab(0);
    for (int j = 1; j <= profile.NumberOfJoysticks; ++j) {
        tcJoystick->addTab(QStringLiteral("Joystick %1").arg(j));
    }
    tcJoystick->addTab(QStringLiteral("Options"));
    tcJoystick->setCurrentIndex(0);

    lvButtonList->clear();
    const int mode = profile.DisplayMode;
    const bool diagonal = profile.UseDiagonalInput;
    const bool twoSticks = mode == 2 || mode == 3;
    const int hatCount = profile.UsePOV8Way ? 8 : 4;
    const int hatStep = profile.UsePOV8Way ? 1 : 2;
    AddButtonRows(4, SlotStick1Left, 1);
    if (diagonal) AddButtonRows(4, SlotStick1UpRight, 1);
    if (twoSticks) AddButtonRows(4, SlotStick2Left, 1);
    if (twoSticks && diagonal) AddButtonRows(4, SlotStick2UpRight, 1);
    if (mode == 3) AddButtonRows(8, SlotAxis5Negative, 1);
    if (mode != 0) AddButtonRows(hatCount, SlotHat1Up, hatStep);
    if (mode == 3) {
        for (const int hat : {24, 32, 40}) AddButtonRows(hatCount, hat, hatStep);
    }
    for (int b = 0; b < profile.NumberOfButtons; ++b) {
        AddButtonRow(QStringLiteral("Button %1").arg(b + 1), SlotButton1 + b);
    }
    for (int r = 0; r < lvButtonList->topLevelItemCount(); ++r) {
        RefreshButtonRow(lvButtonList->topLevelItem(r));
    }
    lvButtonList->setCurrentItem(lvButtonList->topLevelItem(0));
    if (optionsShown) tcJoystick->setCurrentIndex(tcJoystick->count() - 1);
    PageControl1->setCurrentIndex(optionsShown ? 1 : 0);
    tcJoystick->show();
    Updating = false;
}

void TMainForm::RefreshButtonRow(QTreeWidgetItem* row) {
    const int joystick = std::clamp(tcJoystick->currentIndex(), 0, MaxJoysticks - 1);
    const int slot = row->data(0, Qt::UserRole).toInt();
    const std::lock_guard lock(csTimer);
    TJoyButton& button = ConfigFileManager->CurrentConfig->Joysticks[joystick].Buttons[slot];
    button.Prepare();
    row->setText(1, button.GetDescription());
    row->setText(2, button.GetAutoRepeatText());
    row->setText(3, button.Comment);
}

void TMainForm::tcJoystickChange(int index) {
    if (index == tcJoystick->count() - 1) {
        PageControl1->setCurrentIndex(1);
        return;
    }
    PageControl1->setCurrentIndex(0);
    for (int r = 0; r < lvButtonList->topLevelItemCount(); ++r) {
        RefreshButtonRow(lvButtonList->topLevelItem(r));
    }
    lvButtonList->viewport()->update();
}

void TMainForm::lvButtonListDblClick() {
    // The assignment dialog opens here once it is part of the program; the row is then redrawn.
    if (QTreeWidgetItem* row = lvButtonList->currentItem()) RefreshButtonRow(row);
}

void TMainForm::InvalidateHighlights() {
    tcJoystick->update();
    lvButtonList->viewport()->update();
}

std::optional<QColor> TMainForm::TabHighlight(int tab) const {
    if (!isActiveWindow() || !(AppInfo->HighlightButtons || AppInfo->HighlightButtonsForAllTabs) ||
        tab < 0 || tab >= MaxJoysticks || !AnyButtonPressed[tab].load()) {
        return std::nullopt;
    }
    return QColor(HighlightColors[tab % 8]);
}

std::optional<QColor> TMainForm::lvButtonListCustomDrawItem(int slot) const {
    if (!isActiveWindow() || slot < 0 || slot >= NumButtons) return std::nullopt;
    const int count = std::min(JoystickCount.load(), MaxJoysticks);
    if (AppInfo->HighlightButtons) {
        const int shown = tcJoystick->currentIndex();
        if (shown >= 0 && shown < count && ButtonPressed[shown][slot].load()) {
            return QColor(HighlightColors[shown % 8]);
        }
        return std::nullopt;
    }
    if (!AppInfo->HighlightButtonsForAllTabs) return std::nullopt;
    std::optional<QColor> colour;
    for (int j = 0; j < count; ++j) {
        if (ButtonPressed[j][slot].load()) colour = QColor(HighlightColors[j % 8]);
    }
    return colour;
}
