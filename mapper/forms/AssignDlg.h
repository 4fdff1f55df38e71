#pragma once
// The editor of one input's assignment: one button record of one joystick of a profile. One
// instance lives for the whole run and keeps its controls' state between uses. Execute loads
// every page from the record; OK turns the shown page into the record's kind and fields;
// Cancel and the close box leave the record as it was.
//
// The dialog is bound to the profile that is current when it opens: a profile switch while it
// is open does not redirect the edit, and when that profile was deleted meanwhile OK drops the
// edit and says so.

#include "AssignModel.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class TConfigFile;
class TJoyButton;
class TKeyEdit;

namespace Ui {
class AssignDialog;
}

class TAssignDialog : public QDialog {
    Q_OBJECT

public:
    explicit TAssignDialog(QWidget* owner = nullptr);
    ~TAssignDialog() override;

    // Loads the record of slot on joystick (0-based) of the current profile and shows the
    // dialog modally; caption is the input's name in the button list.
    int Execute(int joystick, int slot, const QString& caption);
    // The loading part of Execute.
    void Load(int joystick, int slot, const QString& caption);

    // Every message the dialog shows goes through here: caption, text. A modal box by default.
    std::function<void(const QString&, const QString&)> ShowError;

    // What the dialog shows, the joystick edited, the page, the key buffer and the auto-repeat
    // value among it.
    TAssignModel Model;
    std::int32_t EditSlot = 0;
    bool SelectAllOnClick = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct TKeyField {
        TKeyEdit* edit;
        int tag;  // the KeyBuffer entry it edits
    };

    void WireControls();
    void FillSpecialKeys();
    TJoyButton* BoundButton() const;

    // The controls from the model, and the model from the controls.
    void ShowModel();
    void ReadModel();
    void ReadSwitchMode();

    // Event handlers.
    void FormActivate();
    void PageControl1Change();
    void rbKeyDelayedSwitchClick();
    void cbAutoRepeatClick();
    void cbAutoDelayedClick();
    void btnOKClick();
    void btnCancelClick();
    void btnClearClick();
    void btnKeyAssignClick();
    void KeyCaptured(const TKeyField& field, std::int32_t code);
    void sbMouseHChange();
    void sbMouseVChange();
    void tbMouseWheelHChange();
    void tbMouseWheelVChange();
    void tbAccelerationFactorChange();
    void UpdateAccelerationLabel();
    void tbAnalogFactorChange();
    void tbMouseAbsRangeXChange();
    void tbMouseAbsRangeYChange();
    void rbMouseAbsRangeClick();
    void pbMouseAbsPaint();
    void btnShiftKeyDefaultClick();
    void btnChangeConfigFileDefaultClick();
    void cbShiftKeyDelayedClick();
    void cbSwitchProfileDelayedClick();

    // Leaving a checked edit: applies what converts, refuses the rest with a message.
    std::optional<TAssignModel::TField> FieldOf(const QObject* edit) const;
    QWidget* EditOf(TAssignModel::TField field) const;
    void EditExit(QLineEdit* edit);
    void editAutoRepeatPerSecExit(QLineEdit* edit);
    void RefuseLater(QLineEdit* edit, TAssignModel::TField field);

    std::unique_ptr<Ui::AssignDialog> ui;
    std::array<TKeyField, 20> KeyFields{};
    // The profile the dialog was opened for.
    TConfigFile* Profile = nullptr;
    QString ProfileName;
    bool Loading = false;
};

extern TAssignDialog* AssignDialog;
