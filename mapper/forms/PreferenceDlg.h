#pragma once
// The program-wide settings: window and tray behaviour, highlighting, what happens when the
// profile or a SHIFT function changes, the notices, the debug log, the processing speed and the
// kinds of controllers. OK applies them to the settings object at once (the settings file is
// written at exit); Cancel keeps everything as it was.

#include <QButtonGroup>
#include <QDialog>

#include <memory>

namespace Ui {
class TPreferenceDialog;
}
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

class TPreferenceDialog : public QDialog {
    Q_OBJECT

public:
    explicit TPreferenceDialog(QWidget* owner);
    ~TPreferenceDialog() override;

    // The speed-mode note; tests answer it without a box.
    std::function<void(const QString& text, const QString& caption)> ShowNote;
    // The box of a refused value; tests read it without a box.
    std::function<void(const QString& text, const QString& caption)> ShowError;

    QCheckBox* cbHighlightButtons;
    QCheckBox* cbHighlightButtonsForAllTabs;
    QCheckBox* cbSkipForegroundProcessing;
    QCheckBox* cbStartIconified;
    QCheckBox* cbExitMeansMinimize;
    QCheckBox* cbHideWhenMinimized;
    QCheckBox* cbIgnoreInputAfterShiftSwitch;
    QLineEdit* editIgnoreInputAfterShiftSwitch;
    QCheckBox* cbNotifyBalloon;
    QCheckBox* cbNotifySound;
    QLineEdit* editSoundFile;
    QPushButton* btnSoundFile;
    QCheckBox* cbIgnoreInputAfterProfileSwitch;
    QLineEdit* editIgnoreInputAfterProfileSwitch;
    QCheckBox* cbNotifyProfileImage;
    QLineEdit* editProfileImageDuration;
    QGroupBox* radioProfileImagePosition;
    QButtonGroup ProfileImagePositionButtons;
    QCheckBox* cbShowDebugLog;
    QGroupBox* rgTurboMode;
    QButtonGroup TurboModeButtons;
    QComboBox* cbXInputSupport;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    void btnOKClick();
    void btnSoundFileClick();

private:
    void FormCreate();
    void cbIgnoreInputAfterProfileSwitchClick();
    void cbIgnoreInputAfterShiftSwitchClick();
    void cbNotifySoundClick();
    void cbNotifyProfileImageClick();
    void cbHighlightButtonsClick();
    void cbHighlightButtonsForAllTabsClick();
    // The number in a digits-only edit; an error box and the focus on it when there is none.
    bool ReadNumber(QLineEdit* edit, std::int32_t& value);

    std::unique_ptr<Ui::TPreferenceDialog> ui_;
};
