// The main window's commands that change the current profile without the assignment dialog:
// the options page, the two internal clipboards and the clears, the bulk-assignment wizard, and
// the dialogs for button aliases and devices that the page opens.

#include "Main.h"

#include "AppInfo.h"
#include "ButtonAliasDlg.h"
#include "ConfigFile.h"
#include "DeviceConfigDlg.h"
#include "JoystickDI.h"
#include "ProfileNotice.h"
#include "Timer.h"
#include "Utils/LogFile.h"
#include "WzrdDlg.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QWindow>

#include <algorithm>
#include <memory>

#include <mutex>
#include <vector>

namespace {

// The upper bound CheckedNumber allows for both the joystick count and the button count.
constexpr int kMaxNumber = 32;

// The page's edits are checked when the user moves on inside the window, not when another
// window (a message box of the check itself, a menu) takes the focus.
bool LeavesForAnotherControl(const QFocusEvent& event) {
    // A focus loss caused by a window activating or a popup opening is not treated as leaving the
    // edit.
    return event.reason() != Qt::ActiveWindowFocusReason && event.reason() != Qt::PopupFocusReason;
}

// A value the list does not offer (a key sending mode of 3, say) shows no choice.
void ShowChoice(QComboBox* list, int value) {
    list->setCurrentIndex(value >= 0 && value < list->count() ? value : -1);
}

}  // namespace

void TMainForm::CreateOptionsPage() {
    // The pattern lets an empty text through; CheckedNumber rejects it because toInt fails. The
    // button count's edit has no validator, so letters are caught only by that check.
    editNumJoystick->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    // Focus-out and key events of these four edits reach OptionsEventFilter through eventFilter.
    for (QLineEdit* edit : {editNumJoystick, editNumButtons, editSoundFile, editImageFile}) {
        edit->installEventFilter(this);
    }
    // The calibrate button and the menu entry open the same device dialog.
    connect(btnCalibrate, &QPushButton::clicked, this, &TMainForm::MMJoystickPropertyClick);
    connect(MMJoystickProperty, &QAction::triggered, this, &TMainForm::MMJoystickPropertyClick);
    connect(btnButtonAlias, &QPushButton::clicked, this, &TMainForm::btnButtonAliasClick);
    connect(btnConfigWizard, &QPushButton::clicked, this, &TMainForm::btnConfigWizardClick);
    connect(cbAxisDisplayMode, &QComboBox::currentIndexChanged, this,
            &TMainForm::cbAxisDisplayModeChange);
    connect(cbUseDiagonalInput, &QCheckBox::clicked, this, &TMainForm::cbUseDiagonalInputClick);
    connect(cbUsePOV8Way, &QCheckBox::clicked, this, &TMainForm::cbUsePOV8WayClick);
    connect(tbThreshold1, &QSlider::valueChanged, this, &TMainForm::tbThreshold1Change);
    connect(tbThreshold2, &QSlider::valueChanged, this, &TMainForm::tbThreshold2Change);
    connect(cbKeySendMode, &QComboBox::currentIndexChanged, this, &TMainForm::cbKeySendModeChange);
    connect(cbPlaySound, &QCheckBox::clicked, this, &TMainForm::cbPlaySoundClick);
    connect(btnSoundFile, &QPushButton::clicked, this, &TMainForm::btnSoundFileClick);
    connect(cbShowProfileImage, &QCheckBox::clicked, this, &TMainForm::cbShowProfileImageClick);
    connect(btnImageFile, &QPushButton::clicked, this, &TMainForm::btnImageFileClick);
}

void TMainForm::CreateClipboardMenus() {
    PMButtonList->addActions({PMButtonListCopy, PMButtonListPaste});
    PMButtonList->addSeparator();
    PMButtonList->addActions({PMButtonListClear, PMButtonListAllClear});
    // The short cuts work while the button list has the focus.
    for (QAction* action : {PMButtonListCopy, PMButtonListPaste, PMButtonListClear}) {
        // Widget context: the keys act only while the list has the focus. Clear All is left out of
        // this loop, so it has no key on the list.
        action->setShortcutContext(Qt::WidgetShortcut);
        lvButtonList->addAction(action);
    }
    connect(PMButtonListCopy, &QAction::triggered, this, &TMainForm::PMButtonListCopyClick);
    connect(PMButtonListPaste, &QAction::triggered, this, &TMainForm::PMButtonListPasteClick);
    connect(PMButtonListClear, &QAction::triggered, this, &TMainForm::PMButtonListClearClick);
    connect(PMButtonListAllClear, &QAction::triggered, this, &TMainForm::PMButtonListAllClearClick);

    PMJoystickTab = new QMenu(this);
    PMJoystickTab->setObjectName(QStringLiteral("PMJoystickTab"));
    PMJoystickTab->addActions({PMJoyCopyToClipboard, PMJoyPasteFromClipboard, PMJoyClear});
    // The tab menu opens at the click point, mapped to screen coordinates.
    tcJoystick->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tcJoystick, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PMJoystickTab->popup(tcJoystick->mapToGlobal(at)); });
    connect(PMJoyCopyToClipboard, &QAction::triggered, this, &TMainForm::PMJoyCopyToClipboardClick);
    connect(PMJoyPasteFromClipboard, &QAction::triggered, this,
            &TMainForm::PMJoyPasteFromClipboardClick);
    connect(PMJoyClear, &QAction::triggered, this, &TMainForm::PMJoyClearClick);
}

// ---- options page ---------------------------------------------------------------------------

void TMainForm::LoadOptionsPage() {
    // Only this thread writes the options; RefreshButtonList has just taken the profile.
    const TConfigFile& profile = *ShownProfile;
    // While these blockers live, filling the controls runs none of their handlers, so nothing is
    // stored back into the profile; all are released when the function returns.
    const std::vector<QObject*> controls = {
        editNumJoystick, editNumButtons, cbAxisDisplayMode,  cbUseDiagonalInput,
        cbUsePOV8Way,    tbThreshold1,   tbThreshold2,       cbKeySendMode,
        cbPlaySound,     editSoundFile,  cbShowProfileImage, editImageFile};
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    for (QObject* control : controls) quiet.push_back(std::make_unique<QSignalBlocker>(control));

    editNumJoystick->setText(QString::number(profile.NumberOfJoysticks));
    editNumButtons->setText(QString::number(profile.NumberOfButtons));
    ShowChoice(cbAxisDisplayMode, profile.DisplayMode);
    cbUseDiagonalInput->setChecked(profile.UseDiagonalInput);
    cbUsePOV8Way->setChecked(profile.UsePOV8Way);
    // The sliders show a tenth of the stored value, and StoreThreshold multiplies by ten: a stored
    // 505 shows 50 and is stored back as 500 if the slider moves.
    tbThreshold1->setValue(profile.Threshold / 10);
    tbThreshold2->setValue(profile.Threshold2 / 10);
    // The labels are set here because the blocked sliders do not run tbThreshold1Change and
    // tbThreshold2Change.
    lblThreshold1->setText(QStringLiteral("%1 %").arg(tbThreshold1->value()));
    lblThreshold2->setText(QStringLiteral("%1 %").arg(tbThreshold2->value()));
    ShowChoice(cbKeySendMode, profile.KeySendMode);
    // Each check box follows whether a file name is stored; the profile keeps no separate flag.
    cbPlaySound->setChecked(!profile.SoundFile.isEmpty());
    editSoundFile->setText(profile.SoundFile);
    editSoundFile->setEnabled(cbPlaySound->isChecked());
    btnSoundFile->setEnabled(cbPlaySound->isChecked());
    cbShowProfileImage->setChecked(!profile.ImageFile.isEmpty());
    editImageFile->setText(profile.ImageFile);
    editImageFile->setEnabled(cbShowProfileImage->isChecked());
    btnImageFile->setEnabled(cbShowProfileImage->isChecked());
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // The native window's events go to WatchFrame first; the options filter still sees them and
    // returns false for anything that is not a line edit.
    if (watched != nullptr && watched == windowHandle()) WatchFrame(*event);
    // True only when editNumJoystickKeyDown has taken a key.
    return OptionsEventFilter(watched, event) || QMainWindow::eventFilter(watched, event);
}

bool TMainForm::OptionsEventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Without profiles (shutting down) there is nothing to check against.
    if (edit == nullptr || ConfigFileManager == nullptr) return false;
    // The check runs on the focus-out but returns false, so the edit still loses its focus
    // normally.
    if (event->type() == QEvent::FocusOut &&
        LeavesForAnotherControl(static_cast<QFocusEvent&>(*event))) {
        if (edit == editNumJoystick) editNumJoystickExit();
        if (edit == editNumButtons) editNumButtonsExit();
        if (edit == editSoundFile) editSoundFileExit();
        if (edit == editImageFile) editImageFileExit();
        return false;
    }
    // Only the two number edits take Return, Enter and Escape.
    if (event->type() == QEvent::KeyPress && (edit == editNumJoystick || edit == editNumButtons)) {
        return editNumJoystickKeyDown(edit, static_cast<QKeyEvent&>(*event));
    }
    return false;
}

// Return and Enter queue a move to the next control; the FocusOut that follows runs the check.
// Escape puts back the shown profile's stored count, and leaves the text as it is when the profile
// is gone.
bool TMainForm::editNumJoystickKeyDown(QLineEdit* edit, const QKeyEvent& key) {
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
        // Moving on runs the check of the edit being left.
        QMetaObject::invokeMethod(
            this, [this] { focusNextChild(); }, Qt::QueuedConnection);
        return true;
    }
    if (key.key() == Qt::Key_Escape) {
        WithShownProfile([&](const TConfigFile& profile) {
            edit->setText(QString::number(edit == editNumJoystick ? profile.NumberOfJoysticks
                                                                  : profile.NumberOfButtons));
        });
        return true;
    }
    return false;
}

std::optional<int> TMainForm::CheckedNumber(QLineEdit* edit) {
    // A check asked for while another runs (the boxes and the setFocus below move the focus)
    // returns nothing and shows no second box.
    if (CheckingNumber) return std::nullopt;
    CheckingNumber = true;
    bool ok = false;
    // The text is trimmed, so " 4 " gives 4; "4a" is not a number, and 0 or 33 are out of range.
    const int number = edit->text().trimmed().toInt(&ok);
    std::optional<int> result;
    if (!ok) {
        QMessageBox::critical(
            this, QStringLiteral("Error"),
            QStringLiteral("'%1' is not a valid integer value.").arg(edit->text()));
    } else if (number < 1 || number > kMaxNumber) {
        QMessageBox::critical(
            this, QStringLiteral("Error"),
            QStringLiteral("Please input a number between 1 and %1.").arg(kMaxNumber));
    } else {
        result = number;
    }
    // The focus goes back only on failure; a valid number leaves it where the user moved it.
    if (!result) edit->setFocus();
    CheckingNumber = false;
    return result;
}

bool TMainForm::WithProfile(TConfigFile* profile, const std::function<void(TConfigFile&)>& use) {
    // csTimer is held for the whole of use; a profile the manager no longer names is not touched.
    const std::lock_guard lock(csTimer);
    // Deleted or overwritten meanwhile: nothing is left to show or change.
    if (ConfigFileManager->NameOf(profile).isEmpty()) return false;
    use(*profile);
    return true;
}

bool TMainForm::WithShownProfile(const std::function<void(TConfigFile&)>& use) {
    return WithProfile(ShownProfile, use);
}

bool TMainForm::ChangeProfile(TConfigFile* profile,
                              const std::function<bool(TConfigFile&)>& change) {
    // When the profile is gone, change never runs, changed stays false, and nothing is marked or
    // saved.
    bool changed = false;
    WithProfile(profile, [&](TConfigFile& held) {
        changed = change(held);
        if (changed) held.Modified = true;
    });
    // The save comes after WithProfile has released csTimer; SaveIfNoLongerCurrent takes the lock
    // itself.
    if (changed) SaveIfNoLongerCurrent(profile);
    return changed;
}

bool TMainForm::ChangeShownProfile(const std::function<bool(TConfigFile&)>& change) {
    return ChangeProfile(ShownProfile, change);
}

template <typename T>
bool TMainForm::StoreInShownProfile(T TConfigFile::*field, const T& value) {
    return ChangeShownProfile([&](TConfigFile& profile) {
        // An equal value reports no change, so the profile is neither marked modified nor saved.
        if (profile.*field == value) return false;
        profile.*field = value;
        return true;
    });
}

void TMainForm::editNumJoystickExit() {
    const std::optional<int> number = CheckedNumber(editNumJoystick);
    // The list is rebuilt only when the count actually changed.
    if (number && StoreInShownProfile(&TConfigFile::NumberOfJoysticks, *number)) {
        RefreshButtonList();
    }
}

void TMainForm::editNumButtonsExit() {
    const std::optional<int> number = CheckedNumber(editNumButtons);
    if (number && StoreInShownProfile(&TConfigFile::NumberOfButtons, *number)) RefreshButtonList();
}

void TMainForm::cbAxisDisplayModeChange(int index) {
    // Index -1 (no choice shown) stores nothing, but the list is still rebuilt.
    if (index >= 0) StoreInShownProfile(&TConfigFile::DisplayMode, index);
    RefreshButtonList();
}

void TMainForm::cbUseDiagonalInputClick(bool checked) {
    StoreInShownProfile(&TConfigFile::UseDiagonalInput, checked);
    RefreshButtonList();
}

void TMainForm::cbUsePOV8WayClick(bool checked) {
    StoreInShownProfile(&TConfigFile::UsePOV8Way, checked);
    RefreshButtonList();
}

void TMainForm::StoreThreshold(std::int32_t TConfigFile::*field, int position) {
    // While Updating is set, slider moves store nothing; otherwise position 37 stores 370.
    if (!Updating) StoreInShownProfile(field, position * 10);
}

void TMainForm::tbThreshold1Change(int position) {
    lblThreshold1->setText(QStringLiteral("%1 %").arg(position));
    StoreThreshold(&TConfigFile::Threshold, position);
}

void TMainForm::tbThreshold2Change(int position) {
    lblThreshold2->setText(QStringLiteral("%1 %").arg(position));
    StoreThreshold(&TConfigFile::Threshold2, position);
}

void TMainForm::cbKeySendModeChange(int index) {
    // The same Updating guard as the thresholds; index -1 stores nothing.
    if (!Updating && index >= 0) StoreInShownProfile(&TConfigFile::KeySendMode, index);
}

void TMainForm::StoreProfileFile(QString TConfigFile::*field, const QString& value) {
    // Reports a change even when the name is the same, so the profile is always marked modified.
    ChangeShownProfile([&](TConfigFile& profile) {
        profile.*field = value;
        return true;
    });
}

void TMainForm::FileCheckClick(bool checked, QLineEdit* edit, QPushButton* button,
                               QString TConfigFile::*field) {
    edit->setEnabled(checked);
    button->setEnabled(checked);
    // Unchecked empties a stored name; checked stores the edit's text when no name is stored.
    ChangeShownProfile([&](TConfigFile& profile) {
        QString& stored = profile.*field;
        // Checked with a name already stored, or unchecked with none stored, changes nothing.
        // Checking with an empty edit stores an empty name yet still counts as a change.
        if (checked != stored.isEmpty()) return false;
        stored = checked ? edit->text() : QString();
        return true;
    });
}

void TMainForm::FileButtonClick(const char* name, const QStringList& filters, const QString& suffix,
                                QLineEdit* edit, QString TConfigFile::*field) {
    QFileDialog dialog(this);
    dialog.setObjectName(QString::fromLatin1(name));
    // The same dialog on every desktop, one that keeps its filters and its owner.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(suffix);
    QString stored;
    WithShownProfile([&](const TConfigFile& profile) { stored = profile.*field; });
    // The dialog starts in the folder of the stored file, resolved against the profile folder, or
    // in the profile folder itself when no name is stored.
    dialog.setDirectory(stored.isEmpty()
                            ? AppInfo->ConfigDir
                            : QFileInfo(NoticeFilePath(AppInfo->ConfigDir, stored)).absolutePath());
    // A cancel, or no file chosen, leaves both the edit and the profile unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // The chosen path goes through NoticeFileName with the profile folder before it is shown and
    // stored.
    const QString chosen = NoticeFileName(AppInfo->ConfigDir, dialog.selectedFiles().front());
    edit->setText(chosen);
    StoreProfileFile(field, chosen);
}

void TMainForm::FileEditExit(QLineEdit* edit, QString TConfigFile::*field) {
    // A typed name is looked up where the notice looks for it: beside the profiles.
    if (edit->text().isEmpty() ||
        !QFileInfo(NoticeFilePath(AppInfo->ConfigDir, edit->text())).isFile()) {
        return;
    }
    StoreProfileFile(field, edit->text());
}

void TMainForm::cbPlaySoundClick(bool checked) {
    FileCheckClick(checked, editSoundFile, btnSoundFile, &TConfigFile::SoundFile);
}

void TMainForm::btnSoundFileClick() {
    // The "wav" default suffix is added to a typed name that has none; the picture dialog passes
    // no suffix.
    FileButtonClick("OpenSoundDialog",
                    {QStringLiteral("Sound files (*.mp3 *.wav)"), QStringLiteral("All files (*)")},
                    QStringLiteral("wav"), editSoundFile, &TConfigFile::SoundFile);
}

void TMainForm::editSoundFileExit() {
    FileEditExit(editSoundFile, &TConfigFile::SoundFile);
}

void TMainForm::cbShowProfileImageClick(bool checked) {
    FileCheckClick(checked, editImageFile, btnImageFile, &TConfigFile::ImageFile);
}

void TMainForm::btnImageFileClick() {
    FileButtonClick(
        "OpenImageDialog",
        {QStringLiteral("Image files (*.bmp *.png *.jpg *.jpeg)"), QStringLiteral("All files (*)")},
        QString(), editImageFile, &TConfigFile::ImageFile);
}

void TMainForm::editImageFileExit() {
    FileEditExit(editImageFile, &TConfigFile::ImageFile);
}

// ---- dialogs the page opens -----------------------------------------------------------------

void TMainForm::SaveIfNoLongerCurrent(TConfigFile* profile) {
    // A switch left this profile before or while it was edited; its edits must not wait for a
    // return to it that may never come.
    const std::lock_guard lock(csTimer);
    // CurrentConfig is compared under csTimer because the timer thread can switch it.
    if (profile != ConfigFileManager->CurrentConfig) ConfigFileManager->SaveProfile(profile);
}

void TMainForm::btnButtonAliasClick() {
    // The profile is taken before the dialog opens, so the save below targets the profile that was
    // edited even if a switch happens meanwhile.
    TConfigFile* profile = ShownProfile;
    {
        TButtonAliasDialog dialog(this, *profile);
        dialog.exec();
    }
    SaveIfNoLongerCurrent(profile);
}

void TMainForm::MMJoystickPropertyClick() {
    LogFile.DebugF("Opening DeviceConfigDialog...");
    Engine.Redetect();
    {
        TDeviceConfigDialog dialog(this);
        // The global pointer names the dialog only while this block's dialog exists.
        DeviceConfigDialog = &dialog;
        dialog.exec();
        LogFile.DebugF("Closing DeviceConfigDialog");
        // No tick may post to the dialog once it is gone.
        TimerDisable();
        DeviceConfigDialog = nullptr;
    }
    // The preferred numbers and dead zones apply from this detection on.
    Engine.Redetect();
    UpdateCaption();
}

// ---- clipboards -----------------------------------------------------------------------------

std::optional<int> TMainForm::SelectedJoystick() {
    // The tab must be below both the profile's joystick count and MaxJoysticks; a profile that is
    // gone leaves the count at 0, so nothing is selected.
    const int tab = tcJoystick->currentIndex();
    int joysticks = 0;
    WithShownProfile([&](const TConfigFile& profile) { joysticks = profile.NumberOfJoysticks; });
    if (tab < 0 || tab >= joysticks || tab >= MaxJoysticks) return std::nullopt;
    return tab;
}

std::optional<TMainForm::TButtonAt> TMainForm::SelectedButton() {
    const std::optional<int> joystick = SelectedJoystick();
    const QTreeWidgetItem* row = lvButtonList->currentItem();
    if (!joystick || row == nullptr) return std::nullopt;
    // The slot comes from the row's stored data, not its position in the list; an out-of-range
    // slot selects nothing.
    const int slot = row->data(0, Qt::UserRole).toInt();
    if (slot < 0 || slot >= NumButtons) return std::nullopt;
    return TButtonAt{*joystick, slot};
}

TJoyButton& TMainForm::TButtonAt::In(TConfigFile& profile) const {
    // No bounds check here: the indexes come from SelectedButton or from the check in
    // btnConfigWizardClick.
    return profile.Joysticks[joystick].Buttons[slot];
}

void TMainForm::PMButtonListCopyClick() {
    if (const std::optional<TButtonAt> at = SelectedButton()) {
        // The clipboard holds its own copy through Assign; a profile that is gone leaves it
        // unchanged.
        WithShownProfile([&](TConfigFile& profile) { ButtonClipboard.Assign(at->In(profile)); });
    }
}

void TMainForm::PMButtonListPasteClick() {
    const std::optional<TButtonAt> at = SelectedButton();
    if (!at) return;
    ChangeShownProfile([&](TConfigFile& profile) {
        TJoyButton& button = at->In(profile);
        // What the old assignment holds goes up before the new one takes its place.
        button.ForceRelease();
        button.Assign(ButtonClipboard);
        return true;
    });
    // Only the current row is redrawn, since only its slot changed.
    RefreshButtonRow(lvButtonList->currentItem());
}

void TMainForm::PMButtonListClearClick() {
    const std::optional<TButtonAt> at = SelectedButton();
    if (!at) return;
    ChangeShownProfile([&](TConfigFile& profile) {
        TJoyButton& button = at->In(profile);
        button.ForceRelease();
        button.Clear();
        return true;
    });
    RefreshButtonRow(lvButtonList->currentItem());
}

void TMainForm::PMButtonListAllClearClick() {
    const std::optional<int> joystick = SelectedJoystick();
    if (!joystick) return;
    // The question is about the joystick shown now, whatever a switch shows meanwhile.
    TConfigFile* profile = ShownProfile;
    QMessageBox box(
        QMessageBox::NoIcon, QStringLiteral("Warning"),
        QStringLiteral("Are you sure to clear all button assignments for Joystick #%1 ?")
            .arg(*joystick + 1),
        QMessageBox::Yes | QMessageBox::No, this);
    if (box.exec() == QMessageBox::No) return;
    // The change goes to the profile captured before the box; if it was deleted in the meantime,
    // nothing is cleared.
    ChangeProfile(profile, [&](TConfigFile& held) {
        for (TJoyButton& button : held.Joysticks[*joystick].Buttons) {
            button.ForceRelease();
            button.Clear();
        }
        return true;
    });
    RefreshButtonList();
}

void TMainForm::PMJoyCopyToClipboardClick() {
    const std::optional<int> joystick = SelectedJoystick();
    if (!joystick) return;
    WithShownProfile([&](TConfigFile& profile) {
        // All NumButtons slots are copied, whatever the profile's NumberOfButtons is.
        for (int i = 0; i < NumButtons; ++i) {
            JoystickClipboard[i].Assign(profile.Joysticks[*joystick].Buttons[i]);
        }
    });
}

void TMainForm::PMJoyPasteFromClipboardClick() {
    const std::optional<int> joystick = SelectedJoystick();
    if (!joystick) return;
    ChangeShownProfile([&](TConfigFile& profile) {
        TJoystick& pasted = profile.Joysticks[*joystick];
        // Everything the old assignments hold is released before the pasted ones overwrite them.
        pasted.ForceReleaseAll();
        for (int i = 0; i < NumButtons; ++i) pasted.Buttons[i].Assign(JoystickClipboard[i]);
        return true;
    });
    // Running the tab change again rebuilds the list for the current tab.
    tcJoystickChange(tcJoystick->currentIndex());
}

void TMainForm::PMJoyClearClick() {
    const std::optional<int> joystick = SelectedJoystick();
    if (!joystick) return;
    ChangeShownProfile([&](TConfigFile& profile) {
        TJoystick& cleared = profile.Joysticks[*joystick];
        cleared.ForceReleaseAll();
        // Init puts the joystick back into its starting state for that index.
        cleared.Init(*joystick);
        return true;
    });
    tcJoystickChange(tcJoystick->currentIndex());
}

// ---- bulk-assignment wizard -----------------------------------------------------------------

void TMainForm::btnConfigWizardClick() {
    // The clamp turns -1 (no tab) into 0 and keeps the index inside Joysticks.
    const int joystick = std::clamp(tcJoystick->currentIndex(), 0, MaxJoysticks - 1);
    TConfigFile* profile = ShownProfile;
    // The walk keeps to the rows and the profile it started with, whatever a switch shows
    // meanwhile.
    struct TRow {
        int slot;
        QString caption;
    };
    std::vector<TRow> rows;
    // Each row's slot and caption are copied before the first dialog, so later list rebuilds do
    // not change the walk.
    for (int r = 0; r < lvButtonList->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = lvButtonList->topLevelItem(r);
        rows.push_back({item->data(0, Qt::UserRole).toInt(), item->text(0)});
    }
    QTreeWidgetItem* selected = lvButtonList->currentItem();
    // The walk starts at the selected row, or at the first row when none is selected; a -1 from
    // indexOfTopLevelItem becomes 0 below.
    const int start = selected != nullptr ? lvButtonList->indexOfTopLevelItem(selected) : 0;
    {
        const std::lock_guard lock(csTimer);
        // The profile is marked modified before the walk, even if no key is captured.
        profile->Modified = true;
    }
    const auto shownRow = [&](int r) -> QTreeWidgetItem* {
        // A row is returned only while the same profile and tab are still shown; otherwise the
        // list is left untouched.
        const bool shown = profile == ShownProfile && tcJoystick->currentIndex() == joystick;
        return shown ? lvButtonList->topLevelItem(r) : nullptr;
    };
    {
        TWizardDialog dialog(this);
        for (int r = std::max(start, 0); r < static_cast<int>(rows.size()); ++r) {
            dialog.lblExplanation->setText(
                QStringLiteral("Press a key to assign it for Joystick#%1 \"%2\"")
                    .arg(joystick + 1)
                    .arg(rows[r].caption));
            dialog.exec();
            // A profile deleted meanwhile takes no more keys.
            if (ConfigFileManager->NameOf(profile).isEmpty()) return;
            // Finished ends the walk and selects the row it stopped on.
            if (dialog.WizardResult == TWizardDialog::Finished) {
                if (QTreeWidgetItem* item = shownRow(r)) lvButtonList->setCurrentItem(item);
                break;
            }
            // Any result other than Captured skips this row and moves on to the next.
            if (dialog.WizardResult != TWizardDialog::Captured) continue;
            {
                const std::lock_guard lock(csTimer);
                // The old assignment is released first; the captured key becomes the only key of
                // the first key set, with the other three cleared and auto-repeat off, and Prepare
                // runs after the fields are set.
                TJoyButton& button = profile->Joysticks[joystick].Buttons[rows[r].slot];
                button.ForceRelease();
                button.Type = ButtonTypeKeyboard;
                button.Keys[0][0] = dialog.CapturedKey;
                button.Keys[0][1] = 0;
                button.Keys[0][2] = 0;
                button.Keys[0][3] = 0;
                button.AutoRepeat = 0.0f;
                button.Prepare();
                profile->Modified = true;
            }
            if (QTreeWidgetItem* item = shownRow(r)) RefreshButtonRow(item);
        }
    }
    // Reached after the walk, but not after the early return for a deleted profile, which also
    // skips the focus.
    SaveIfNoLongerCurrent(profile);
    lvButtonList->setFocus();
}
