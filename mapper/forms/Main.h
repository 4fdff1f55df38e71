#pragma once
// The main window: the profile list on the left, a tab per joystick with the button list on the
// right, the menus, the tray icon and the window-message interface that the timer thread, the
// profile manager, a second instance and other programs use. Its layout is Main.ui; the engine
// behind it runs in TEngineRunner.

#include "ConfigFileManager.h"
#include "EngineRunner.h"
#include "Joybutton.h"
#include "ModalTrayClicks.h"
#include "platform/desktop/MessageChannel.h"
#include "ui_Main.h"

#include <QColor>
#include <QMainWindow>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QKeyEvent;
class QSystemTrayIcon;
class TConfigFile;
class TJoystick;
class TProfileNotice;

// Colours of pressed inputs, by joystick index modulo 8.
inline constexpr std::array<QRgb, 8> HighlightColors = {
    qRgb(255, 255, 0), qRgb(0, 255, 0), qRgb(0, 255, 255), qRgb(255, 0, 255),
    qRgb(128, 0, 0),   qRgb(0, 128, 0), qRgb(128, 128, 0), qRgb(0, 0, 128)};

class TMainForm : public QMainWindow, public Ui::TMainForm {
    Q_OBJECT

public:
    TMainForm();
    ~TMainForm() override;

    // Runs one window message and gives its result; the channel and posted messages come here.
    std::int64_t Dispatch(const platform::desktop::WindowMessage& message);
    // Posts a message to the window from any thread.
    void Post(const platform::desktop::WindowMessage& message);

    void UpdateCaption();
    void ShowBalloon(const QString& title, const QString& text);
    void RefreshConfigList();
    void RefreshButtonList();
    void RefreshButtonRow(QTreeWidgetItem* row);
    void InvalidateHighlights();
    void RebuildTrayMenu();

    // The background of a row of the button list and of a tab, when highlighted.
    std::optional<QColor> lvButtonListCustomDrawItem(int slot) const;
    std::optional<QColor> TabHighlight(int tab) const;

    // The application's minimise and restore, as the tray, the messages and the close box use.
    void MinimizeApplication();
    void RestoreApplication();

    // Components the form file does not hold.
    QSystemTrayIcon* TrayIcon;
    QMenu* PMTaskTray;
    QAction* PMTaskTrayLine;
    QMenu* PMConfigList;
    QMenu* PMButtonList;
    QMenu* PMJoystickTab;

    bool ExitRequested = false;
    bool Updating = false;
    // The profile the rows and the options page show. The timer thread may switch the current
    // profile before the window hears of it: what the user changes on the page belongs to the
    // profile the page showed.
    TConfigFile* ShownProfile = nullptr;
    TJoyButton JoystickClipboard[NumButtons];
    TJoyButton ButtonClipboard;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void PrepareForSleep(bool start);

private:
    void CreatePopupMenus();
    void CreateTray();
    void ConnectHandlers();
    void FormCreate();
    void FormActivate();
    void FormDestroy();
    void RestoreGeometry();
    void KeepSizeAboveMinimum();
    void StoreGeometry();
    // Notes the frame the window manager has put round the window.
    void WatchFrame(const QEvent& event);
    // The window with its frame, as far as the frame is known.
    QRect OuterGeometry() const;
    // Moves and shrinks the window so that all of it, frame included, is on the screen it is on;
    // whether it was so already.
    bool FitIntoScreen();
    void WatchSystemSuspend();
    void AddButtonRows(int count, int firstSlot, int step);
    void ShowSwitchFileError();

    // Profile list and commands.
    void lbConfigListClick();
    void lbConfigListMouseDown(const QPoint& position);
    void btnAddNewClick();
    void btnCopyClick();
    void btnRenameClick();
    void btnDeleteClick();
    void btnSaveClick();
    void tcJoystickChange(int index);
    void lvButtonListDblClick();

    // Options page (MainOptions.cpp).
    void CreateOptionsPage();
    void LoadOptionsPage();
    bool OptionsEventFilter(QObject* watched, QEvent* event);
    // True when the key was taken.
    bool editNumJoystickKeyDown(QLineEdit* edit, const QKeyEvent& key);
    // The edit's number when it is one of 1 to 32; otherwise the user is told and the focus
    // goes back to the edit.
    std::optional<int> CheckedNumber(QLineEdit* edit);
    void editNumJoystickExit();
    void editNumButtonsExit();
    void cbAxisDisplayModeChange(int index);
    void cbUseDiagonalInputClick(bool checked);
    void cbUsePOV8WayClick(bool checked);
    void StoreThreshold(std::int32_t TConfigFile::*field, int position);
    void tbThreshold1Change(int position);
    void tbThreshold2Change(int position);
    void cbKeySendModeChange(int index);
    void StoreProfileFile(QString TConfigFile::*field, const QString& value);
    void FileCheckClick(bool checked, QLineEdit* edit, QPushButton* button,
                        QString TConfigFile::*field);
    // The file-open dialog of the sound or the picture.
    void FileButtonClick(const char* name, const QStringList& filters, const QString& suffix,
                         QLineEdit* edit, QString TConfigFile::*field);
    void FileEditExit(QLineEdit* edit, QString TConfigFile::*field);
    void cbPlaySoundClick(bool checked);
    void btnSoundFileClick();
    void editSoundFileExit();
    void cbShowProfileImageClick(bool checked);
    void btnImageFileClick();
    void editImageFileExit();
    void btnButtonAliasClick();
    void MMJoystickPropertyClick();
    void SaveIfNoLongerCurrent(TConfigFile* profile);
    // Runs use on the profile with csTimer held; false when the profile is gone (deleted or
    // overwritten meanwhile).
    bool WithProfile(TConfigFile* profile, const std::function<void(TConfigFile&)>& use);
    bool WithShownProfile(const std::function<void(TConfigFile&)>& use);
    // Runs change on the profile with csTimer held; when it reports a change, marks the profile
    // modified and saves it at once if a switch has left it, since nothing else would.
    bool ChangeProfile(TConfigFile* profile, const std::function<bool(TConfigFile&)>& change);
    bool ChangeShownProfile(const std::function<bool(TConfigFile&)>& change);
    template <typename T>
    bool StoreInShownProfile(T TConfigFile::*field, const T& value);

    // Clipboards and the wizard (MainOptions.cpp); they act on the selected tab and row.
    void CreateClipboardMenus();
    struct TButtonAt {
        int joystick;
        int slot;
        TJoyButton& In(TConfigFile& profile) const;
    };
    std::optional<int> SelectedJoystick();
    std::optional<TButtonAt> SelectedButton();
    void PMButtonListCopyClick();
    void PMButtonListPasteClick();
    void PMButtonListClearClick();
    void PMButtonListAllClearClick();
    void PMJoyCopyToClipboardClick();
    void PMJoyPasteFromClipboardClick();
    void PMJoyClearClick();
    void btnConfigWizardClick();

    // Menus, tray and the two suspend switches.
    void MMExitClick();
    void MMOpenConfigDirClick();
    void MMOverviewClick();
    void MMFAQClick();
    void MMPreferenceClick();
    void MMAppLinkClick();
    void MMManualClick();
    void MMChangesClick();
    void MMAboutClick();
    // The read-me or the change history, from the program's folder.
    void ShowTextFile(const QString& fileName, const QString& caption);
    void ShowGreeting();
    // One box for the files that could not be written since the last one.
    void ShowWriteFailures();
    void MMDisableAppLinkClick(bool checked);
    void MMDisableJoystickClick(bool checked);
    void btnDetectClick();
    void TrayIconClick();
    void PMTaskTrayOpenClick();
    void PMTaskTrayConfigItemClick(int index);
    // The application's minimise and restore handlers.
    void InstallMinimizeHandlers();
    void RemoveMinimizeHandlers();
    void MinimizeHandler();
    void RestoreHandler();

    // Window messages.
    std::int64_t OnQueryEndSession();
    void OnQxdSwitchFileStr(const QByteArray& data);
    void OnPowerBroadcast(std::int64_t event);
    void OnQxdRestore();
    void OnStatusChanged();
    void OnConfigFileChanged();
    void OnButtonsChanged();
    void OnVirtualJoystickSelect(std::int64_t reserved, std::int64_t target);
    void OnVirtualButtonRelease(std::int64_t button);
    void OnVirtualButtonPress(std::int64_t button);
    void OnQxdSwitchFileChar(std::int64_t character);
    void OnRemoteRestore();
    void OnRemoteMinimize();

    std::unique_ptr<TProfilePrompts> Prompts;
    std::unique_ptr<TModalTrayClicks> TrayClicks;
    // Picture, balloon and sound when the current profile changes.
    std::unique_ptr<TProfileNotice> Notice;
    bool GreetingQueued = false;
    TEngineRunner Engine;
    bool Shown = false;
    int FramedFitsLeft = 5;
    QMargins Frame;
    bool SwitchErrorOpen = false;
    bool CheckingNumber = false;
};

extern TMainForm* MainForm;

// The box for a profile picture that exists but cannot be read; it does not wait for an answer.
void ShowPictureError(QWidget* owner, const QString& path);
