/*
 * Builds the program-wide settings dialog from its form, fills the controls from AppInfo and, on
 * OK, checks the typed values before writing them back to AppInfo. The constructor copies the
 * form's widgets into public members and groups the radio buttons so that each button's id is the
 * stored number. It also connects each checkbox to a handler that enables or disables the fields
 * depending on it. btnOKClick first checks the sound file and the numbers, then stores everything
 * under csTimer, and only after that changes TurboMode, stopping and restarting a running timer
 * around it. ShowNote and ShowError are the only ways it shows a message, so callers can replace
 * them.
 */
#include "PreferenceDlg.h"

#include "AppInfo.h"
#include "FormFont.h"
#include "ProfileNotice.h"
#include "Timer.h"
#include "Utils/LogFile.h"
#include "platform/text/Text.h"
#include "ui_PreferenceDlg.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLayout>
#include <QMessageBox>
#include <QRegularExpressionValidator>

#include <mutex>

namespace {

// Source name given to LogFile for the lines this dialog writes.
constexpr const char* kUnit = "PreferenceDlg";

void Check(QCheckBox* box, bool checked) {
    box->setChecked(checked);
}

}  // namespace

// Qt::CustomizeWindowHint turns off the default title-bar buttons, so only the hints listed here
// apply: a title, the system menu and a close box, with no minimise or maximise.
TPreferenceDialog::TPreferenceDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::TPreferenceDialog>()) {
    // setupUi must run first: every member pointer below is copied from ui_.
    ui_->setupUi(this);
    setFont(FormFont(QStringLiteral("Calibri"), 13));
    // One size, the one at which every caption shows whole in the fonts at hand.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Public aliases of the form's widgets, so callers and tests reach them without ui_.
    cbHighlightButtons = ui_->cbHighlightButtons;
    cbHighlightButtonsForAllTabs = ui_->cbHighlightButtonsForAllTabs;
    cbSkipForegroundProcessing = ui_->cbSkipForegroundProcessing;
    cbStartIconified = ui_->cbStartIconified;
    cbExitMeansMinimize = ui_->cbExitMeansMinimize;
    cbHideWhenMinimized = ui_->cbHideWhenMinimized;
    cbIgnoreInputAfterShiftSwitch = ui_->cbIgnoreInputAfterShiftSwitch;
    editIgnoreInputAfterShiftSwitch = ui_->editIgnoreInputAfterShiftSwitch;
    cbNotifyBalloon = ui_->cbNotifyBalloon;
    cbNotifySound = ui_->cbNotifySound;
    editSoundFile = ui_->editSoundFile;
    btnSoundFile = ui_->btnSoundFile;
    cbIgnoreInputAfterProfileSwitch = ui_->cbIgnoreInputAfterProfileSwitch;
    editIgnoreInputAfterProfileSwitch = ui_->editIgnoreInputAfterProfileSwitch;
    cbNotifyProfileImage = ui_->cbNotifyProfileImage;
    editProfileImageDuration = ui_->editProfileImageDuration;
    radioProfileImagePosition = ui_->radioProfileImagePosition;
    cbShowDebugLog = ui_->cbShowDebugLog;
    rgTurboMode = ui_->rgTurboMode;
    cbXInputSupport = ui_->cbXInputSupport;
    btnOK = ui_->btnOK;
    btnCancel = ui_->btnCancel;

    // Ids 0 to 4 follow the list order, so button(n) and checkedId() map straight to the stored
    // ProfileImagePosition; for example, rbBottomRight gets id 3.
    int index = 0;
    for (QAbstractButton* radio :
         {ui_->rbTopLeft, ui_->rbBottomLeft, ui_->rbTopRight, ui_->rbBottomRight, ui_->rbCenter}) {
        ProfileImagePositionButtons.addButton(radio, index++);
    }
    // The same for the speed mode: rbTurbo0 gets id 0, the one mode that shows no note on OK.
    index = 0;
    for (QAbstractButton* radio :
         {ui_->rbTurbo0, ui_->rbTurbo1, ui_->rbTurbo2, ui_->rbTurbo3, ui_->rbTurbo4}) {
        TurboModeButtons.addButton(radio, index++);
    }
    // The pattern allows no sign, so negative numbers cannot be typed, but it also accepts the
    // empty text, which is left to ReadNumber to refuse. Each validator is parented to its edit
    // and is deleted with it.
    static const QRegularExpression digits(QStringLiteral("[0-9]*"));
    for (QLineEdit* edit : {editIgnoreInputAfterShiftSwitch, editIgnoreInputAfterProfileSwitch,
                            editProfileImageDuration}) {
        edit->setValidator(new QRegularExpressionValidator(digits, edit));
    }
    // Enter in any field presses OK, which runs the checks in btnOKClick.
    btnOK->setDefault(true);

    // Replaceable defaults: ShowNote opens a plain modal box without an icon, and ShowError opens
    // a critical box.
    ShowNote = [this](const QString& text, const QString& caption) {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, this);
        box.exec();
    };
    ShowError = [this](const QString& text, const QString& caption) {
        QMessageBox::critical(this, caption, text);
    };

    // toggled fires both for a click and for setChecked from code when the state changes,
    // including the clearing done by the two highlight handlers.
    connect(cbIgnoreInputAfterProfileSwitch, &QCheckBox::toggled, this,
            &TPreferenceDialog::cbIgnoreInputAfterProfileSwitchClick);
    connect(cbIgnoreInputAfterShiftSwitch, &QCheckBox::toggled, this,
            &TPreferenceDialog::cbIgnoreInputAfterShiftSwitchClick);
    connect(cbNotifySound, &QCheckBox::toggled, this, &TPreferenceDialog::cbNotifySoundClick);
    connect(cbNotifyProfileImage, &QCheckBox::toggled, this,
            &TPreferenceDialog::cbNotifyProfileImageClick);
    connect(cbHighlightButtons, &QCheckBox::toggled, this,
            &TPreferenceDialog::cbHighlightButtonsClick);
    connect(cbHighlightButtonsForAllTabs, &QCheckBox::toggled, this,
            &TPreferenceDialog::cbHighlightButtonsForAllTabsClick);
    connect(btnOK, &QPushButton::clicked, this, &TPreferenceDialog::btnOKClick);
    // Cancel only rejects: nothing reaches AppInfo before OK.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSoundFile, &QPushButton::clicked, this, &TPreferenceDialog::btnSoundFileClick);

    // FormCreate runs after the connects. activate() then fixes the size so that rect() is right
    // for centring. For example, an owner centre of (500,400) and a dialog rect centre of
    // (150,100) move the dialog to (350,300).
    FormCreate();
    layout()->activate();
    if (owner != nullptr) move(owner->geometry().center() - rect().center());
}

TPreferenceDialog::~TPreferenceDialog() = default;

// Each dependent field's enabled state is set by calling its handler after its checkbox.
// setChecked emits nothing when the state does not change, so the handlers are called directly.
void TPreferenceDialog::FormCreate() {
    Check(cbHighlightButtons, AppInfo->HighlightButtons);
    Check(cbHighlightButtonsForAllTabs, AppInfo->HighlightButtonsForAllTabs);
    Check(cbSkipForegroundProcessing, AppInfo->SkipForegroundProcessing);
    Check(cbStartIconified, AppInfo->StartIconified);
    Check(cbHideWhenMinimized, AppInfo->HideWhenMinimized);
    Check(cbExitMeansMinimize, AppInfo->ExitMeansMinimize);
    Check(cbNotifyBalloon, AppInfo->NotifyBalloon);

    editSoundFile->setText(AppInfo->NotifySoundFile);
    // The sound box has no setting of its own: it is on exactly when a sound name is stored.
    // btnOKClick keeps this by storing an empty name when the box is off.
    Check(cbNotifySound, !AppInfo->NotifySoundFile.isEmpty());
    cbNotifySoundClick();

    Check(cbNotifyProfileImage, AppInfo->NotifyProfileImage);
    editProfileImageDuration->setText(QString::number(AppInfo->ProfileImageDuration));
    // button() returns null for an id with no radio, such as 7, and then no radio is checked.
    // btnOKClick later stores such a position as 0.
    if (QAbstractButton* radio = ProfileImagePositionButtons.button(AppInfo->ProfileImagePosition))
        radio->setChecked(true);
    cbNotifyProfileImageClick();

    // A value of 0 or less clears the box, but the number is still shown in the disabled edit.
    Check(cbIgnoreInputAfterProfileSwitch, AppInfo->IgnoreInputAfterProfileSwitch > 0);
    editIgnoreInputAfterProfileSwitch->setText(
        QString::number(AppInfo->IgnoreInputAfterProfileSwitch));
    cbIgnoreInputAfterProfileSwitchClick();
    Check(cbIgnoreInputAfterShiftSwitch, AppInfo->IgnoreInputAfterShiftSwitch > 0);
    editIgnoreInputAfterShiftSwitch->setText(QString::number(AppInfo->IgnoreInputAfterShiftSwitch));
    cbIgnoreInputAfterShiftSwitchClick();

    Check(cbShowDebugLog, AppInfo->ShowDebugLog);
    // A TurboMode without a radio leaves none checked. checkedId() then gives -1, which btnOKClick
    // treats as no change.
    if (QAbstractButton* radio = TurboModeButtons.button(AppInfo->TurboMode))
        radio->setChecked(true);
    cbXInputSupport->setCurrentIndex(AppInfo->XInputSupport);
}

void TPreferenceDialog::cbIgnoreInputAfterProfileSwitchClick() {
    editIgnoreInputAfterProfileSwitch->setEnabled(cbIgnoreInputAfterProfileSwitch->isChecked());
}

void TPreferenceDialog::cbIgnoreInputAfterShiftSwitchClick() {
    editIgnoreInputAfterShiftSwitch->setEnabled(cbIgnoreInputAfterShiftSwitch->isChecked());
}

void TPreferenceDialog::cbNotifySoundClick() {
    editSoundFile->setEnabled(cbNotifySound->isChecked());
    btnSoundFile->setEnabled(cbNotifySound->isChecked());
}

void TPreferenceDialog::cbNotifyProfileImageClick() {
    editProfileImageDuration->setEnabled(cbNotifyProfileImage->isChecked());
    radioProfileImagePosition->setEnabled(cbNotifyProfileImage->isChecked());
}

// Checking either highlight box clears the other. The clearing emits toggled(false), and the other
// handler then does nothing, so both boxes may be off.
void TPreferenceDialog::cbHighlightButtonsClick() {
    if (cbHighlightButtons->isChecked()) cbHighlightButtonsForAllTabs->setChecked(false);
}

void TPreferenceDialog::cbHighlightButtonsForAllTabsClick() {
    if (cbHighlightButtonsForAllTabs->isChecked()) cbHighlightButtons->setChecked(false);
}

// Lets the user pick an existing file, starting in ConfigDir. The edit is left unchanged on cancel
// or when nothing is selected. A name inside ConfigDir is stored as a relative one.
void TPreferenceDialog::btnSoundFileClick() {
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("OpenSoundDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("wav"));
    dialog.setNameFilters(
        {QStringLiteral("サウンドファイル (*.mp3 *.wav)"), QStringLiteral("すべてのファイル (*)")});
    dialog.setDirectory(AppInfo->ConfigDir);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    editSoundFile->setText(NoticeFileName(AppInfo->ConfigDir, dialog.selectedFiles().front()));
}

// value is written only when the text parses, so the caller's starting value survives a failure.
bool TPreferenceDialog::ReadNumber(QLineEdit* edit, std::int32_t& value) {
    if (const std::optional<std::int32_t> number = platform::text::parseInt(edit->text())) {
        value = *number;
        return true;
    }
    ShowError(QStringLiteral("'%1' is not a valid integer value").arg(edit->text()),
              QStringLiteral("Error"));
    edit->setFocus();
    return false;
}

void TPreferenceDialog::btnOKClick() {
    // Every value is checked before the first is stored: OK applies all of them or none.
    const QString soundFile = editSoundFile->text();
    // The file is checked only while the sound box is on. For example, the text "a.wav" is looked
    // up as NoticeFilePath(ConfigDir, "a.wav").
    if (cbNotifySound->isChecked() &&
        !QFileInfo(NoticeFilePath(AppInfo->ConfigDir, soundFile)).isFile()) {
        ShowError(QLatin1Char('"') + soundFile + QStringLiteral("\" is not a valid file"),
                  QStringLiteral("Error"));
        editSoundFile->setFocus();
        return;
    }
    // duration starts as the current setting, so a cleared picture box leaves it as it was. The
    // ignore values start at 0, so a cleared box stores 0, which FormCreate reads back as
    // unchecked.
    std::int32_t duration = AppInfo->ProfileImageDuration;
    std::int32_t ignoreProfile = 0;
    std::int32_t ignoreShift = 0;
    // The checks run in this order, so when several fields are bad the first one gets the box and
    // the focus, and nothing has been stored yet.
    if (cbNotifyProfileImage->isChecked() && !ReadNumber(editProfileImageDuration, duration))
        return;
    if (cbIgnoreInputAfterProfileSwitch->isChecked() &&
        !ReadNumber(editIgnoreInputAfterProfileSwitch, ignoreProfile))
        return;
    if (cbIgnoreInputAfterShiftSwitch->isChecked() &&
        !ReadNumber(editIgnoreInputAfterShiftSwitch, ignoreShift))
        return;

    {
        // The tick reads some of these; it never sees half of them changed.
        const std::lock_guard lock(csTimer);
        AppInfo->NotifySoundFile = cbNotifySound->isChecked() ? soundFile : QString();
        AppInfo->NotifyProfileImage = cbNotifyProfileImage->isChecked();
        // Duration and position are taken only while the picture notice is on; otherwise the
        // earlier values are kept.
        if (cbNotifyProfileImage->isChecked()) {
            AppInfo->ProfileImageDuration = duration;
            // checkedId() is -1 when no radio is checked, and max turns that into 0, the id of
            // rbTopLeft.
            AppInfo->ProfileImagePosition = std::max(ProfileImagePositionButtons.checkedId(), 0);
        }
        AppInfo->HighlightButtons = cbHighlightButtons->isChecked();
        AppInfo->HighlightButtonsForAllTabs = cbHighlightButtonsForAllTabs->isChecked();
        AppInfo->SkipForegroundProcessing = cbSkipForegroundProcessing->isChecked();
        AppInfo->StartIconified = cbStartIconified->isChecked();
        AppInfo->HideWhenMinimized = cbHideWhenMinimized->isChecked();
        AppInfo->ExitMeansMinimize = cbExitMeansMinimize->isChecked();
        AppInfo->NotifyBalloon = cbNotifyBalloon->isChecked();
        AppInfo->IgnoreInputAfterProfileSwitch = ignoreProfile;
        AppInfo->IgnoreInputAfterShiftSwitch = ignoreShift;
        AppInfo->ShowDebugLog = cbShowDebugLog->isChecked();
        // The log's debug switch follows the new setting at once, inside the same locked block.
        LogFile.DebugEnabled = AppInfo->ShowDebugLog;
        LogFile.Info(
            kUnit, __LINE__, "TPreferenceDialog::btnOKClick",
            AppInfo->ShowDebugLog ? "Debug logging is enabled" : "Debug logging is disabled");
        // -1 (no item selected) is stored as 0.
        AppInfo->XInputSupport = std::max(cbXInputSupport->currentIndex(), 0);
    }

    // The mode changes only when a radio is checked and its id differs, so -1 keeps the old mode.
    const int turbo = TurboModeButtons.checkedId();
    if (turbo >= 0 && turbo != AppInfo->TurboMode) {
        // A timer that never started (no controller support) is not started from here.
        const bool running = TimerRunning();
        // The timer is stopped before TurboMode is written and started again after it, so the note
        // below is shown while no timer runs.
        if (running) TimerTerminate();
        AppInfo->TurboMode = turbo;
        if (turbo > 0) {
            ShowNote(QStringLiteral(
                         "By processing the input more frequently (by the factor of 2-16), "
                         "latency will be shortened and a very fast automatic repeat will become "
                         "possible (max 60-500 times per second).  However, CPU load will become "
                         "much heavier, so please use it with caution."),
                     QStringLiteral("Fast processing mode"));
        }
        if (running) {
            TimerInit();
            // After a restart, a suspended joystick state is applied again by disabling the new
            // timer at once.
            if (WindowMirror.JoystickSuspended.load()) TimerDisable();
        }
    }
    // Reached only when every check passed; each early return leaves the dialog open.
    accept();
}
