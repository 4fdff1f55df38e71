#include "AssignDlg.h"

#include "ConfigFile.h"
#include "ConfigFileManager.h"
#include "FormFont.h"
#include "KeyEdit.h"
#include "Timer.h"
#include "Utils/Utils.h"
#include "platform/text/Text.h"
#include "ui_AssignDlg.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <mutex>
#include <optional>

TAssignDialog* AssignDialog = nullptr;

namespace {

constexpr int kKeysPerInput = 4;
constexpr double kMaxRepeatsPerSecond = 30.0;
constexpr double kMinSecondsPerRepeat = 0.033;
constexpr double kCentreMax = 100.0;
constexpr int kDefaultSpeedAdjust = 100;
constexpr int kMarkRadius = 2;

const QString kError = QStringLiteral("Error");
const QString kNotANumber = QStringLiteral(" is not a valid number");
const QString kCentreRange = QStringLiteral("Please enter a number between 0.0 and 100.0");
const QString kDisabled = QStringLiteral("Disabled");

QString IntText(std::int32_t value) {
    return QString::number(value);
}

std::optional<std::int32_t> IntOf(const QLineEdit* edit) {
    return platform::text::parseInt(edit->text());
}

// A centre position within 0.0 to 100.0.
std::optional<double> CentreOf(const QLineEdit* edit) {
    const std::optional<double> value = platform::text::parseFloat(edit->text());
    if (!value || *value < 0.0 || *value > kCentreMax) return std::nullopt;
    return value;
}

bool IsLetter(const QString& text) {
    return text.size() == 1 &&
           ((text[0] >= u'A' && text[0] <= u'Z') || (text[0] >= u'a' && text[0] <= u'z'));
}

// A printable character that is no digit: the digits-only edits refuse it when typed.
bool IsTypedNonDigit(const QKeyEvent& key) {
    if (key.modifiers() & Qt::ControlModifier) return false;
    const QString text = key.text();
    return text.size() == 1 && text[0].isPrint() && !(text[0] >= u'0' && text[0] <= u'9');
}

}  // namespace

struct TAssignDialog::TStoreValues {
    std::int32_t hold = 0;
    std::int32_t switchDelay = 0;
    std::int32_t repeatSwitch = 0;
    std::int32_t threshold1 = 0;
    std::int32_t threshold2 = 0;
    float absX = 0.0f;
    float absY = 0.0f;
    std::int32_t shiftDelay = 0;
    std::int32_t profileDelay = 0;
    std::int32_t autoRepeatDelay = 0;
};

TAssignDialog::TAssignDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::AssignDialog>()) {
    ui->setupUi(this);
    setFont(FormFont(QStringLiteral("Calibri"), 13));
    setFixedSize(662, 618);
    setModal(true);
    ShowError = [this](const QString& caption, const QString& text) {
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, this);
        box.exec();
    };

    KeyFields = {{{ui->Key0, 0},   {ui->Key1, 1},   {ui->Key2, 2},   {ui->Key3, 3},
                  {ui->Key11, 0},  {ui->Key12, 1},  {ui->Key13, 2},  {ui->Key14, 3},
                  {ui->Key21, 4},  {ui->Key22, 5},  {ui->Key23, 6},  {ui->Key24, 7},
                  {ui->Key31, 8},  {ui->Key32, 9},  {ui->Key33, 10}, {ui->Key34, 11},
                  {ui->Key41, 12}, {ui->Key42, 13}, {ui->Key43, 14}, {ui->Key44, 15}}};
    // A hidden strip keeps its room, so the pages do not jump when it comes and goes.
    QSizePolicy strip = ui->groupCommon->sizePolicy();
    strip.setRetainSizeWhenHidden(true);
    ui->groupCommon->setSizePolicy(strip);
    ui->groupCommon->setEnabled(false);
    ui->groupCommon->hide();
    ui->PageControl1->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 80px; }"));
    ui->lblCaption->setFont([this] {
        QFont bold = font();
        bold.setBold(true);
        return bold;
    }());
    FillSpecialKeys();
    WireControls();
    UpdateAccelerationLabel();
}

TAssignDialog::~TAssignDialog() = default;

void TAssignDialog::FillSpecialKeys() {
    ui->cbKeySelect->clear();
    for (const TSpecialKey& key : SpecialKeyTable()) {
        ui->cbKeySelect->addItem(QString::fromUtf16(key.name));
    }
    ui->cbKeyNum->clear();
    ui->cbKeyNum->addItems({QStringLiteral("Key1"), QStringLiteral("Key2"), QStringLiteral("Key3"),
                            QStringLiteral("Key4")});
}

void TAssignDialog::WireControls() {
    for (const TKeyField& field : KeyFields) {
        connect(field.edit, &TKeyEdit::captured, this,
                [this, field](std::int32_t code) { KeyCaptured(field, code); });
        connect(field.edit, &TKeyEdit::chosen, this,
                [this, field](std::int32_t code) { KeyBuffer[std::size_t(field.tag)] = code; });
    }
    // Only the user's changes run the handlers that change other controls: loading sets the
    // controls and then runs what the opening asks for itself.
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (!Loading) PageControl1Change();
    });
    connect(ui->PageControl1, &QTabWidget::tabBarClicked, this, [this] { PageControl1Change(); });
    for (QRadioButton* radio :
         {ui->rbKeyMultiSwitch2, ui->rbKeyMultiSwitch3, ui->rbKeyMultiSwitch4,
          ui->rbKeyRepeatSwitch, ui->rbKeyDelayedSwitch, ui->rbKeyMultiSequence,
          ui->rbKeyReleaseSwitch, ui->rbKeyAnalogSwitch}) {
        connect(radio, &QRadioButton::clicked, this, &TAssignDialog::rbKeyDelayedSwitchClick);
    }
    connect(ui->cbAutoRepeat, &QCheckBox::clicked, this, &TAssignDialog::cbAutoRepeatClick);
    connect(ui->cbAutoDelayed, &QCheckBox::clicked, this, &TAssignDialog::cbAutoDelayedClick);
    connect(ui->btnOK, &QPushButton::clicked, this, &TAssignDialog::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TAssignDialog::btnCancelClick);
    connect(ui->btnClear, &QPushButton::clicked, this, &TAssignDialog::btnClearClick);
    connect(ui->btnKeyAssign, &QPushButton::clicked, this, &TAssignDialog::btnKeyAssignClick);

    connect(ui->tbMouseH, &QSlider::valueChanged, this, &TAssignDialog::sbMouseHChange);
    connect(ui->tbMouseV, &QSlider::valueChanged, this, &TAssignDialog::sbMouseVChange);
    connect(ui->tbMouseWheelH, &QSlider::valueChanged, this, &TAssignDialog::tbMouseWheelHChange);
    connect(ui->tbMouseWheelV, &QSlider::valueChanged, this, &TAssignDialog::tbMouseWheelVChange);
    connect(ui->tbAccelerationFactor, &QSlider::valueChanged, this,
            &TAssignDialog::tbAccelerationFactorChange);
    connect(ui->tbAnalogFactor, &QSlider::valueChanged, this, &TAssignDialog::tbAnalogFactorChange);
    connect(ui->btnAnalogFactorDefault, &QPushButton::clicked, this,
            [this] { ui->tbAnalogFactor->setValue(kDefaultSpeedAdjust); });
    connect(ui->tbMouseAbsRangeX, &QSlider::valueChanged, this,
            &TAssignDialog::tbMouseAbsRangeXChange);
    connect(ui->tbMouseAbsRangeY, &QSlider::valueChanged, this,
            &TAssignDialog::tbMouseAbsRangeYChange);
    connect(ui->rbMouseAbsTarget, &QRadioButton::clicked, this,
            &TAssignDialog::rbMouseAbsRangeClick);
    connect(ui->rbMouseAbsRange, &QRadioButton::clicked, this,
            &TAssignDialog::rbMouseAbsRangeClick);
    connect(ui->btnShiftKeyDefault, &QPushButton::clicked, this,
            &TAssignDialog::btnShiftKeyDefaultClick);
    connect(ui->btnChangeConfigFileDefault, &QPushButton::clicked, this,
            &TAssignDialog::btnChangeConfigFileDefaultClick);
    connect(ui->cbShiftKeyDelayed, &QCheckBox::clicked, this,
            &TAssignDialog::cbShiftKeyDelayedClick);
    connect(ui->cbSwitchProfileDelayed, &QCheckBox::clicked, this,
            &TAssignDialog::cbSwitchProfileDelayedClick);

    ui->pbMouseAbs->installEventFilter(this);
    // Every edit but the comment keeps the input method closed.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        if (edit == ui->editComment || qobject_cast<TKeyEdit*>(edit)) continue;
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        edit->installEventFilter(this);
    }
    ui->editComment->installEventFilter(this);
    // No button is the default: Enter in an edit would press it unseen (the dialog's first
    // button, "Assign", would change a key). Enter presses the button that has the focus.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->installEventFilter(this);
    }
    setTabOrder(ui->editComment, ui->btnOK);
    setTabOrder(ui->btnOK, ui->btnCancel);
    setTabOrder(ui->btnCancel, ui->btnClear);
}

// ---- opening ---------------------------------------------------------------------------------

int TAssignDialog::Execute(int joystick, int slot, const QString& caption) {
    Load(joystick, slot, caption);
    return exec();
}

TJoyButton* TAssignDialog::BoundButton() const {
    if (Profile == nullptr || EditJoystick < 0 || EditJoystick >= MaxJoysticks || EditSlot < 0 ||
        EditSlot >= NumButtons) {
        return nullptr;
    }
    return &Profile->Joysticks[std::size_t(EditJoystick)].Buttons[std::size_t(EditSlot)];
}

void TAssignDialog::Load(int joystick, int slot, const QString& caption) {
    Loading = true;
    EditJoystick = joystick;
    EditSlot = slot;
    setWindowTitle(
        QStringLiteral("Assignment for \"%1\" (Joystick#%2)").arg(caption).arg(joystick + 1));

    TJoyButton button;
    {
        const std::lock_guard lock(csTimer);
        Profile = ConfigFileManager->CurrentConfig;
        ProfileName = ConfigFileManager->NameOf(Profile);
        if (const TJoyButton* bound = BoundButton()) button = *bound;
    }
    LoadPage(button);
    LoadAutoRepeat(button);
    LoadKeys(button);
    LoadKeyboard2(button);
    LoadMouse(button);
    LoadMouse2(button);
    LoadShift(button, *Profile);
    LoadProfileSwitch(button);
    ui->editComment->setText(button.Comment);
    UpdateAccelerationLabel();
    if (button.Type == ButtonTypeNoOutput) {
        PageType = NoPage;
        ui->btnOK->setEnabled(false);
        ui->btnCancel->setEnabled(false);
    }
    Loading = false;
}

void TAssignDialog::LoadPage(const TJoyButton& button) {
    int page = PageKeyboard;
    switch (button.Type) {
        case ButtonTypeMouse:
            page = PageMouse;
            break;
        case ButtonTypeShift:
        case ButtonTypeProfileSwitch:
            page = PageSpecial;
            break;
        case ButtonTypeMultiInput:
            page = PageKeyboard2;
            break;
        case ButtonTypeAbsoluteMouse:
            page = PageMouse2;
            break;
        case ButtonTypeNoOutput:
            // No page stands for this kind: the Disabled page shows, and OK and Cancel wait
            // until the user chooses a page.
            page = PageDisabled;
            break;
        default:
            break;
    }
    ui->PageControl1->setCurrentIndex(page);
    PageControl1Change();
}

void TAssignDialog::LoadAutoRepeat(const TJoyButton& button) {
    ui->editAutoRepeatPerSec->clear();
    ui->editAutoRepeatPeriod->clear();
    ui->cbAutoRepeat->setChecked(false);
    AutoRepeatValue = button.AutoRepeat;
    if (button.AutoRepeat > 0) {
        ui->cbAutoRepeat->setChecked(true);
        ui->editAutoRepeatPerSec->setText(FloatToShortText(button.AutoRepeat));
    } else if (button.AutoRepeat < 0) {
        ui->cbAutoRepeat->setChecked(true);
        ui->editAutoRepeatPeriod->setText(FloatToShortText(-button.AutoRepeat));
    }
    const bool repeat = ui->cbAutoRepeat->isChecked();
    ui->editAutoRepeatPerSec->setEnabled(repeat);
    ui->editAutoRepeatPeriod->setEnabled(repeat);
    ui->cbAutoDelayed->setEnabled(repeat);
    ui->cbAutoDelayed->setChecked(button.AutoRepeatDelay > 0);
    ui->editAutoRepeatDelay->setEnabled(ui->cbAutoDelayed->isChecked());
    ui->editAutoRepeatDelay->setText(
        ui->cbAutoDelayed->isChecked() ? IntText(button.AutoRepeatDelay) : QStringLiteral("700"));
    ui->cbToggle->setChecked(button.Toggle != 0);
}

void TAssignDialog::LoadKeys(const TJoyButton& button) {
    ui->cbKeySelect->setCurrentIndex(0);
    ui->cbKeyNum->setCurrentIndex(0);
    for (std::size_t i = 0; i < KeyBuffer.size(); ++i) {
        KeyBuffer[i] = button.Keys[i / kKeysPerInput][i % kKeysPerInput];
    }
    const bool multi = button.Type == ButtonTypeMultiInput;
    for (std::size_t f = 0; f < KeyFields.size(); ++f) {
        const bool keyboardPage = f < kKeysPerInput;
        const bool shown = keyboardPage != multi;
        KeyFields[f].edit->SetKeyCode(shown ? KeyBuffer[std::size_t(KeyFields[f].tag)] : 0);
    }
}

void TAssignDialog::LoadKeyboard2(const TJoyButton& button) {
    QRadioButton* radio = ui->rbKeyMultiSwitch2;
    switch (button.SwitchMode) {
        case SwitchRotate3:
            radio = ui->rbKeyMultiSwitch3;
            break;
        case SwitchShortLong:
            radio = ui->rbKeyDelayedSwitch;
            break;
        case SwitchAnalogLevel:
            radio = ui->rbKeyAnalogSwitch;
            break;
        case SwitchRotate4:
            radio = ui->rbKeyMultiSwitch4;
            break;
        case SwitchOnRelease:
            radio = ui->rbKeyReleaseSwitch;
            break;
        case SwitchPressCount:
            radio = ui->rbKeyRepeatSwitch;
            break;
        case SwitchSequence:
            radio = ui->rbKeyMultiSequence;
            break;
        default:
            break;
    }
    radio->setChecked(true);
    rbKeyDelayedSwitchClick();

    if (radio == ui->rbKeyDelayedSwitch) {
        ui->editKeySwitchDelay->setText(IntText(button.Delay));
        ui->editMinimumHoldDuration->setText(IntText(button.HoldDuration));
    } else if (radio == ui->rbKeyRepeatSwitch) {
        ui->editKeyRepeatSwitch->setText(IntText(button.Delay));
        ui->editMinimumHoldDuration->setText(IntText(button.HoldDuration));
    } else if (radio == ui->rbKeyReleaseSwitch || radio == ui->rbKeyMultiSequence) {
        ui->editMinimumHoldDuration->setText(IntText(button.HoldDuration));
    } else {
        ui->editKeySwitchDelay->setText(QStringLiteral("500"));
        ui->editMinimumHoldDuration->setText(QStringLiteral("20"));
    }
    const bool analog = radio == ui->rbKeyAnalogSwitch;
    ui->editKeyAnalogThreshold1->setText(analog ? IntText(button.AnalogThreshold1)
                                                : QStringLiteral("50"));
    ui->editKeyAnalogThreshold2->setText(analog ? IntText(button.AnalogThreshold2)
                                                : QStringLiteral("95"));
}

void TAssignDialog::LoadMouse(const TJoyButton& button) {
    ui->tbMouseH->setValue(button.MouseX);
    ui->tbMouseV->setValue(button.MouseY);
    ui->tbMouseWheelH->setValue(button.WheelH);
    ui->tbMouseWheelV->setValue(button.WheelV);
    sbMouseHChange();
    sbMouseVChange();
    tbMouseWheelHChange();
    tbMouseWheelVChange();
    const std::pair<QCheckBox*, QCheckBox*> clicks[] = {{ui->cbMouseL, ui->cbMouseL_2},
                                                        {ui->cbMouseM, ui->cbMouseM_2},
                                                        {ui->cbMouseR, ui->cbMouseR_2},
                                                        {ui->cbMouse4, ui->cbMouse4_2},
                                                        {ui->cbMouse5, ui->cbMouse5_2}};
    const std::int32_t flags[] = {button.ClickLeft, button.ClickMiddle, button.ClickRight,
                                  button.Click4, button.Click5};
    for (std::size_t i = 0; i < std::size(clicks); ++i) {
        clicks[i].first->setChecked(flags[i] != 0);
        clicks[i].second->setChecked(flags[i] != 0);
    }
    ui->tbAccelerationFactor->setValue(int(platform::text::delphiTrunc(button.Acceleration)));
    ui->tbAnalogFactor->setValue(button.SpeedAdjust);
    tbAnalogFactorChange();
}

void TAssignDialog::LoadMouse2(const TJoyButton& button) {
    ui->editMouseCenterX->setText(platform::text::formatFixed(button.AbsX, 2));
    ui->editMouseCenterY->setText(platform::text::formatFixed(button.AbsY, 2));
    // Both bars as the record has them: while loading a bar does not zero the other.
    ui->tbMouseAbsRangeX->setValue(button.RangeX);
    ui->tbMouseAbsRangeY->setValue(button.RangeY);
    ui->lblMouseAbsX->setText(IntText(ui->tbMouseAbsRangeX->value()));
    ui->lblMouseAbsY->setText(IntText(ui->tbMouseAbsRangeY->value()));
    const bool spring = button.RangeX != 0 || button.RangeY != 0;
    ui->rbMouseAbsRange->setChecked(spring);
    ui->rbMouseAbsTarget->setChecked(!spring);
    rbMouseAbsRangeClick();
}

void TAssignDialog::LoadShift(const TJoyButton& button, const TConfigFile& profile) {
    ui->cbShiftKey->clear();
    ui->cbShiftKey->addItem(kDisabled);
    for (int m = EditJoystick + 1; m < profile.NumberOfJoysticks; ++m) {
        ui->cbShiftKey->addItem(QStringLiteral("Joystick %1").arg(m + 1));
    }
    ui->cbShiftKey->setCurrentIndex(0);
    ui->cbShiftKeyDelayed->setChecked(false);
    ui->editShiftKeyDelay->setEnabled(false);
    if (button.Type == ButtonTypeShift && button.JoystickIndex > EditJoystick) {
        const int row = button.JoystickIndex - EditJoystick;
        // A joystick the profile no longer has leaves the list without a choice.
        ui->cbShiftKey->setCurrentIndex(row < ui->cbShiftKey->count() ? row : -1);
        ui->cbShiftKeyDelayed->setChecked(button.Delay > 0);
        ui->editShiftKeyDelay->setEnabled(button.Delay > 0);
        ui->editShiftKeyDelay->setText(IntText(button.Delay));
    }
}

void TAssignDialog::LoadProfileSwitch(const TJoyButton& button) {
    QStringList names;
    {
        const std::lock_guard lock(csTimer);
        names = ConfigFileManager->ConfigNames;
    }
    ui->cbSwitchProfile->clear();
    ui->cbSwitchProfile->addItem(kDisabled);
    ui->cbSwitchProfile->addItems(names);
    ui->cbSwitchProfile->setCurrentIndex(0);
    ui->cbSwitchProfileDelayed->setChecked(false);
    ui->editSwitchProfileDelay->setEnabled(false);
    if (button.Type == ButtonTypeProfileSwitch && !button.ProfileName.isEmpty()) {
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (names[i].compare(button.ProfileName, Qt::CaseInsensitive) == 0) {
                ui->cbSwitchProfile->setCurrentIndex(int(i) + 1);
                break;
            }
        }
        ui->cbSwitchProfileDelayed->setChecked(button.Delay > 0);
        ui->editSwitchProfileDelay->setEnabled(button.Delay > 0);
        ui->editSwitchProfileDelay->setText(IntText(button.Delay));
    }
}

void TAssignDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    FormActivate();
}

void TAssignDialog::FormActivate() {
    switch (PageType) {
        case PageKeyboard:
            ui->Key0->setFocus();
            break;
        case PageKeyboard2:
            ui->Key11->setFocus();
            break;
        case PageMouse:
            ui->tbMouseH->setFocus();
            break;
        case PageMouse2:
            ui->editMouseCenterX->setFocus();
            break;
        case PageSpecial:
            ui->cbShiftKey->setFocus();
            break;
        default:
            break;
    }
}

// ---- page logic ------------------------------------------------------------------------------

void TAssignDialog::PageControl1Change() {
    PageType = ui->PageControl1->currentIndex();
    const bool rotation = ui->rbKeyMultiSwitch2->isChecked() ||
                          ui->rbKeyMultiSwitch3->isChecked() || ui->rbKeyMultiSwitch4->isChecked();
    const bool strip = PageType == PageKeyboard || PageType == PageMouse ||
                       (PageType == PageKeyboard2 && rotation);
    ui->groupCommon->setEnabled(strip);
    ui->groupCommon->setVisible(strip);
    ui->btnOK->setEnabled(true);
    ui->btnCancel->setEnabled(true);
}

void TAssignDialog::rbKeyDelayedSwitchClick() {
    const bool column4 = ui->rbKeyMultiSwitch4->isChecked() ||
                         ui->rbKeyMultiSequence->isChecked() || ui->rbKeyRepeatSwitch->isChecked();
    const bool column3 =
        column4 || ui->rbKeyMultiSwitch3->isChecked() || ui->rbKeyAnalogSwitch->isChecked();
    ui->lblKey3->setEnabled(column3);
    ui->lblKey4->setEnabled(column4);
    for (const TKeyField& field : KeyFields) {
        if (field.tag >= 8 && field.tag < 12) field.edit->setEnabled(column3);
        if (field.tag >= 12) field.edit->setEnabled(column4);
    }
    ui->editMinimumHoldDuration->setEnabled(
        ui->rbKeyDelayedSwitch->isChecked() || ui->rbKeyReleaseSwitch->isChecked() ||
        ui->rbKeyRepeatSwitch->isChecked() || ui->rbKeyMultiSequence->isChecked());
    ui->editKeyRepeatSwitch->setEnabled(ui->rbKeyRepeatSwitch->isChecked());
    ui->editKeySwitchDelay->setEnabled(ui->rbKeyDelayedSwitch->isChecked());
    ui->editKeyAnalogThreshold1->setEnabled(ui->rbKeyAnalogSwitch->isChecked());
    ui->editKeyAnalogThreshold2->setEnabled(ui->rbKeyAnalogSwitch->isChecked());
    PageControl1Change();
}

void TAssignDialog::cbAutoRepeatClick() {
    const bool repeat = ui->cbAutoRepeat->isChecked();
    ui->editAutoRepeatPerSec->setEnabled(repeat);
    ui->editAutoRepeatPeriod->setEnabled(repeat);
    ui->cbAutoDelayed->setEnabled(repeat);
}

void TAssignDialog::cbAutoDelayedClick() {
    ui->editAutoRepeatDelay->setEnabled(ui->cbAutoDelayed->isChecked());
}

// ---- keys ------------------------------------------------------------------------------------

void TAssignDialog::KeyCaptured(const TKeyField& field, std::int32_t code) {
    KeyBuffer[std::size_t(field.tag)] = code;
    if (field.edit == ui->Key0) {
        ui->btnOK->setFocus(Qt::TabFocusReason);
    } else {
        focusNextChild();
    }
}

void TAssignDialog::btnKeyAssignClick() {
    const int k = ui->cbKeyNum->currentIndex();
    const int r = ui->cbKeySelect->currentIndex();
    const auto table = SpecialKeyTable();
    // Typed text that names no row selects nothing.
    if (k < 0 || k >= kKeysPerInput || r < 0 || r >= int(table.size()) ||
        ui->cbKeyNum->currentText() != ui->cbKeyNum->itemText(k) ||
        ui->cbKeySelect->currentText() != ui->cbKeySelect->itemText(r)) {
        return;
    }
    KeyBuffer[std::size_t(k)] = table[std::size_t(r)].code;
    TKeyEdit* edit = KeyFields[std::size_t(k)].edit;
    edit->SetKeyCode(KeyBuffer[std::size_t(k)]);
    edit->setFocus();
}

// ---- mouse pages -----------------------------------------------------------------------------

void TAssignDialog::sbMouseHChange() {
    ui->lblMouseH->setText(IntText(ui->tbMouseH->value()));
}

void TAssignDialog::sbMouseVChange() {
    ui->lblMouseV->setText(IntText(-ui->tbMouseV->value()));
}

void TAssignDialog::tbMouseWheelHChange() {
    ui->lblMouseWheelH->setText(IntText(ui->tbMouseWheelH->value()));
}

void TAssignDialog::tbMouseWheelVChange() {
    ui->lblMouseWheelV->setText(IntText(-ui->tbMouseWheelV->value()));
}

void TAssignDialog::tbAccelerationFactorChange() {
    UpdateAccelerationLabel();
}

void TAssignDialog::UpdateAccelerationLabel() {
    ui->lblAccelerationFactor->setText(
        QStringLiteral("accelerate by %1 times").arg(ui->tbAccelerationFactor->value()));
}

void TAssignDialog::tbAnalogFactorChange() {
    ui->lblAnalogFactor->setText(IntText(ui->tbAnalogFactor->value()) + u'%');
}

void TAssignDialog::tbMouseAbsRangeXChange() {
    ui->lblMouseAbsX->setText(IntText(ui->tbMouseAbsRangeX->value()));
    if (Loading) return;
    // A spring range runs along one axis only.
    ui->tbMouseAbsRangeY->setValue(0);
    ui->pbMouseAbs->update();
}

void TAssignDialog::tbMouseAbsRangeYChange() {
    ui->lblMouseAbsY->setText(IntText(ui->tbMouseAbsRangeY->value()));
    if (Loading) return;
    ui->tbMouseAbsRangeX->setValue(0);
    ui->pbMouseAbs->update();
}

void TAssignDialog::rbMouseAbsRangeClick() {
    const bool spring = ui->rbMouseAbsRange->isChecked();
    ui->tbMouseAbsRangeX->setEnabled(spring);
    ui->tbMouseAbsRangeY->setEnabled(spring);
    ui->lblMouseAbsCenter->setText(spring ? QStringLiteral("Center position")
                                          : QStringLiteral("Target position"));
    ui->pbMouseAbs->update();
}

void TAssignDialog::pbMouseAbsPaint() {
    QPainter painter(ui->pbMouseAbs);
    const double w = ui->pbMouseAbs->width();
    const double h = ui->pbMouseAbs->height();
    const double x = platform::text::strToFloatDef(ui->editMouseCenterX->text(), 0.0);
    const double y = platform::text::strToFloatDef(ui->editMouseCenterY->text(), 0.0);
    const auto trunc = [](double v) { return int(platform::text::delphiTrunc(v)); };
    const double cx = x * w * 0.01;
    const double cy = y * h * 0.01;
    painter.fillRect(ui->pbMouseAbs->rect(), Qt::white);
    if (ui->rbMouseAbsRange->isChecked()) {
        painter.setPen(Qt::black);
        painter.drawLine(trunc(cx), trunc(cy), trunc(cx + ui->tbMouseAbsRangeX->value() * w * 0.01),
                         trunc(cy + ui->tbMouseAbsRangeY->value() * h * 0.01));
    }
    painter.setPen(Qt::red);
    painter.setBrush(Qt::red);
    painter.drawEllipse(QRect(QPoint(trunc(cx - kMarkRadius), trunc(cy - kMarkRadius)),
                              QPoint(trunc(cx + kMarkRadius), trunc(cy + kMarkRadius))));
}

// ---- special page ----------------------------------------------------------------------------

void TAssignDialog::btnShiftKeyDefaultClick() {
    ui->cbShiftKey->setCurrentIndex(0);
}

void TAssignDialog::btnChangeConfigFileDefaultClick() {
    ui->cbSwitchProfile->setCurrentIndex(0);
}

void TAssignDialog::cbShiftKeyDelayedClick() {
    ui->editShiftKeyDelay->setEnabled(ui->cbShiftKeyDelayed->isChecked());
}

void TAssignDialog::cbSwitchProfileDelayedClick() {
    ui->editSwitchProfileDelay->setEnabled(ui->cbSwitchProfileDelayed->isChecked());
}

// ---- checks when an edit is left -------------------------------------------------------------

TAssignDialog::TCheck TAssignDialog::CheckOf(QObject* edit) const {
    if (edit == ui->editKeySwitchDelay || edit == ui->editKeyRepeatSwitch ||
        edit == ui->editKeyAnalogThreshold1 || edit == ui->editKeyAnalogThreshold2 ||
        edit == ui->editShiftKeyDelay || edit == ui->editSwitchProfileDelay ||
        edit == ui->editAutoRepeatDelay) {
        return TCheck::Integer;
    }
    if (edit == ui->editAutoRepeatPerSec || edit == ui->editAutoRepeatPeriod) {
        return TCheck::AutoRepeat;
    }
    if (edit == ui->editMouseCenterX || edit == ui->editMouseCenterY) return TCheck::Centre;
    return TCheck::None;
}

bool TAssignDialog::IsValidInteger(const QLineEdit* edit) {
    return IntOf(edit).has_value();
}

bool TAssignDialog::IsValidCentre(const QLineEdit* edit) {
    return CentreOf(edit).has_value();
}

bool TAssignDialog::IsValidAutoRepeat(const QLineEdit* edit) const {
    return edit->text().isEmpty() || platform::text::parseFloat(edit->text()).has_value();
}

// The message waits until the focus change that left the edit is over; a dialog that closed
// or shows another message meanwhile, or an edit that was mended or hidden, needs none.
void TAssignDialog::RefuseLater(QLineEdit* edit, const QString& message) {
    QTimer::singleShot(0, this, [this, edit, message] {
        if (!isVisible() || !edit->isVisible() || QApplication::activeModalWidget() != this) return;
        const TCheck check = CheckOf(edit);
        if ((check == TCheck::Integer && IsValidInteger(edit)) ||
            (check == TCheck::Centre && IsValidCentre(edit)) ||
            (check == TCheck::AutoRepeat && IsValidAutoRepeat(edit))) {
            return;
        }
        ShowError(kError, message);
        edit->setFocus();
    });
}

bool TAssignDialog::EditExit(QLineEdit* edit) {
    switch (CheckOf(edit)) {
        case TCheck::Integer:
            if (!IsValidInteger(edit)) RefuseLater(edit, edit->text() + kNotANumber);
            return true;
        case TCheck::Centre:
            if (IsValidCentre(edit)) {
                ui->pbMouseAbs->update();
            } else {
                RefuseLater(edit, kCentreRange);
            }
            return true;
        case TCheck::AutoRepeat:
            editAutoRepeatPerSecExit(edit);
            return true;
        case TCheck::None:
            return false;
    }
    return false;
}

void TAssignDialog::editAutoRepeatPerSecExit(QLineEdit* edit) {
    QLineEdit* other =
        edit == ui->editAutoRepeatPerSec ? ui->editAutoRepeatPeriod : ui->editAutoRepeatPerSec;
    if (edit->text().isEmpty()) {
        if (other->text().isEmpty()) {
            AutoRepeatValue = 0.0f;
            ui->cbAutoRepeat->setChecked(false);
            cbAutoRepeatClick();
        }
        return;
    }
    const std::optional<double> typed = platform::text::parseFloat(edit->text());
    if (!typed) {
        RefuseLater(edit, edit->text() + kNotANumber);
        return;
    }
    if (edit == ui->editAutoRepeatPerSec) {
        const float value = float(std::min(*typed, kMaxRepeatsPerSecond));
        AutoRepeatValue = value;
        edit->setText(FloatToShortText(value));
    } else {
        const float value = float(std::max(*typed, kMinSecondsPerRepeat));
        AutoRepeatValue = -value;
        edit->setText(FloatToShortText(value));
    }
    other->clear();
}

bool TAssignDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->pbMouseAbs) {
        if (event->type() == QEvent::Paint) {
            pbMouseAbsPaint();
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (auto* button = qobject_cast<QPushButton*>(watched)) {
        if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(button, event);
        const auto& key = *static_cast<QKeyEvent*>(event);
        // A held key taken by a key edit must not press the button the focus moved to.
        if (key.isAutoRepeat()) return true;
        if ((key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
            (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            button->click();
            return true;
        }
        return QDialog::eventFilter(button, event);
    }
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit == nullptr) return QDialog::eventFilter(watched, event);
    const TCheck check = CheckOf(edit);
    switch (event->type()) {
        case QEvent::FocusOut: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Another window or a popup in front is no leaving of the edit.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                EditExit(edit);
            }
            break;
        }
        case QEvent::FocusIn:
            if (check == TCheck::AutoRepeat) {
                SelectAllOnClick = edit->text().size() > edit->selectedText().size();
            }
            break;
        case QEvent::MouseButtonPress:
            if (check == TCheck::AutoRepeat && SelectAllOnClick) {
                // The first click into the edit selects its whole text.
                SelectAllOnClick = false;
                edit->selectAll();
                return true;
            }
            break;
        case QEvent::KeyPress: {
            const auto& key = *static_cast<QKeyEvent*>(event);
            if (edit == ui->editComment) {
                if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
                    ui->btnOK->setFocus(Qt::TabFocusReason);
                    return true;
                }
                break;
            }
            if (check == TCheck::AutoRepeat && IsLetter(key.text())) return true;
            if (check == TCheck::Integer && IsTypedNonDigit(key)) return true;
            break;
        }
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

void TAssignDialog::keyPressEvent(QKeyEvent* event) {
    // The repeats of a key taken by a key edit land here once the focus moved on. Escape is no
    // cancel key of this dialog: it is a key like any other for whatever has the focus.
    if (event->isAutoRepeat() || event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- OK, Cancel, Clear -----------------------------------------------------------------------

bool TAssignDialog::StripApplies() const {
    return PageType == PageKeyboard || PageType == PageMouse ||
           (PageType == PageKeyboard2 &&
            (ui->rbKeyMultiSwitch2->isChecked() || ui->rbKeyMultiSwitch3->isChecked() ||
             ui->rbKeyMultiSwitch4->isChecked()));
}

bool TAssignDialog::ConvertForStore(TStoreValues& values) {
    const auto integer = [this](QLineEdit* edit, std::int32_t& out) {
        const std::optional<std::int32_t> value = IntOf(edit);
        if (value) {
            out = *value;
            return true;
        }
        ShowError(kError, edit->text() + kNotANumber);
        edit->setFocus();
        return false;
    };
    const auto centre = [this](QLineEdit* edit, float& out) {
        const std::optional<double> value = CentreOf(edit);
        if (value) {
            out = float(*value);
            return true;
        }
        ShowError(kError, kCentreRange);
        edit->setFocus();
        return false;
    };
    if (PageType == PageKeyboard2) {
        if (!integer(ui->editMinimumHoldDuration, values.hold)) return false;
        if (ui->rbKeyDelayedSwitch->isChecked() &&
            !integer(ui->editKeySwitchDelay, values.switchDelay)) {
            return false;
        }
        if (ui->rbKeyRepeatSwitch->isChecked() &&
            !integer(ui->editKeyRepeatSwitch, values.repeatSwitch)) {
            return false;
        }
        if (ui->rbKeyAnalogSwitch->isChecked() &&
            (!integer(ui->editKeyAnalogThreshold1, values.threshold1) ||
             !integer(ui->editKeyAnalogThreshold2, values.threshold2))) {
            return false;
        }
    }
    if (PageType == PageMouse2 && (!centre(ui->editMouseCenterX, values.absX) ||
                                   !centre(ui->editMouseCenterY, values.absY))) {
        return false;
    }
    if (PageType == PageSpecial) {
        if (ui->cbShiftKey->currentIndex() > 0) {
            if (ui->cbShiftKeyDelayed->isChecked() &&
                !integer(ui->editShiftKeyDelay, values.shiftDelay)) {
                return false;
            }
        } else if (const int p = ui->cbSwitchProfile->currentIndex(); p > 0) {
            if (ui->cbSwitchProfileDelayed->isChecked() &&
                !integer(ui->editSwitchProfileDelay, values.profileDelay)) {
                return false;
            }
            // A file can have a name that the profile's line could not give back as it is.
            const QString name = ui->cbSwitchProfile->itemText(p);
            if (!TConfigFileManager::CanNameProfile(name)) {
                ShowError(QStringLiteral("Error!"), name + QStringLiteral(" is an invalid name."));
                ui->cbSwitchProfile->setFocus();
                return false;
            }
        }
    }
    if (StripApplies() && ui->cbAutoRepeat->isChecked()) {
        // A refused repeat text would otherwise be dropped without a word.
        for (QLineEdit* edit : {ui->editAutoRepeatPerSec, ui->editAutoRepeatPeriod}) {
            if (!IsValidAutoRepeat(edit)) {
                ShowError(kError, edit->text() + kNotANumber);
                edit->setFocus();
                return false;
            }
        }
        if (ui->cbAutoDelayed->isChecked()) {
            const std::optional<double> delay =
                platform::text::parseFloat(ui->editAutoRepeatDelay->text());
            if (!delay || std::abs(*delay) >= 2147483648.0) {
                ShowError(kError, ui->editAutoRepeatDelay->text() + kNotANumber);
                ui->editAutoRepeatDelay->setFocus();
                return false;
            }
            values.autoRepeatDelay = std::int32_t(platform::text::delphiTrunc(*delay));
        }
    }
    return true;
}

void TAssignDialog::Store(TJoyButton& button, const TStoreValues& values) const {
    button.Type = ButtonTypeDisabled;
    switch (PageType) {
        case PageKeyboard:
            if (KeyBuffer[0] != 0) button.Type = ButtonTypeKeyboard;
            break;
        case PageMouse:
            if (ui->tbMouseH->value() != 0 || ui->tbMouseV->value() != 0 ||
                ui->tbMouseWheelH->value() != 0 || ui->tbMouseWheelV->value() != 0 ||
                ui->cbMouseL->isChecked() || ui->cbMouseM->isChecked() ||
                ui->cbMouseR->isChecked() || ui->cbMouse4->isChecked() ||
                ui->cbMouse5->isChecked() || ui->tbAnalogFactor->value() != kDefaultSpeedAdjust) {
                button.Type = ButtonTypeMouse;
                button.Acceleration = float(ui->tbAccelerationFactor->value());
                button.SpeedAdjust = ui->tbAnalogFactor->value();
            }
            break;
        case PageMouse2: {
            button.Type = ButtonTypeAbsoluteMouse;
            button.AbsX = values.absX;
            button.AbsY = values.absY;
            const bool spring = ui->rbMouseAbsRange->isChecked();
            button.RangeX = spring ? ui->tbMouseAbsRangeX->value() : 0;
            button.RangeY = spring ? ui->tbMouseAbsRangeY->value() : 0;
            break;
        }
        case PageSpecial:
            if (const int r = ui->cbShiftKey->currentIndex(); r > 0) {
                button.Type = ButtonTypeShift;
                button.JoystickIndex = r + EditJoystick;
                button.Delay = ui->cbShiftKeyDelayed->isChecked() ? values.shiftDelay : 0;
            } else if (const int p = ui->cbSwitchProfile->currentIndex(); p > 0) {
                button.Type = ButtonTypeProfileSwitch;
                // The name the user chose, as the list showed it.
                button.ProfileName = ui->cbSwitchProfile->itemText(p);
                button.Delay = ui->cbSwitchProfileDelayed->isChecked() ? values.profileDelay : 0;
            }
            break;
        default:
            break;
    }
    if (StripApplies()) {
        const bool repeat = ui->cbAutoRepeat->isChecked();
        button.AutoRepeat = repeat ? AutoRepeatValue : 0.0f;
        button.AutoRepeatDelay =
            repeat && ui->cbAutoDelayed->isChecked() ? values.autoRepeatDelay : 0;
        button.Toggle = ui->cbToggle->isChecked() ? 1 : 0;
    }
    if (PageType == PageKeyboard2) {
        button.Type = ButtonTypeMultiInput;
        button.HoldDuration = values.hold;
        if (ui->rbKeyDelayedSwitch->isChecked()) {
            button.SwitchMode = SwitchShortLong;
            button.Delay = values.switchDelay;
        } else if (ui->rbKeyRepeatSwitch->isChecked()) {
            button.SwitchMode = SwitchPressCount;
            button.Delay = values.repeatSwitch;
        } else if (ui->rbKeyReleaseSwitch->isChecked()) {
            button.SwitchMode = SwitchOnRelease;
        } else if (ui->rbKeyMultiSequence->isChecked()) {
            button.SwitchMode = SwitchSequence;
        } else if (ui->rbKeyMultiSwitch2->isChecked()) {
            button.SwitchMode = SwitchRotate2;
        } else if (ui->rbKeyMultiSwitch3->isChecked()) {
            button.SwitchMode = SwitchRotate3;
        } else if (ui->rbKeyMultiSwitch4->isChecked()) {
            button.SwitchMode = SwitchRotate4;
        } else if (ui->rbKeyAnalogSwitch->isChecked()) {
            button.SwitchMode = SwitchAnalogLevel;
            button.AnalogThreshold1 = values.threshold1;
            button.AnalogThreshold2 = values.threshold2;
        }
    }
    for (std::size_t i = 0; i < KeyBuffer.size(); ++i) {
        button.Keys[i / kKeysPerInput][i % kKeysPerInput] = KeyBuffer[i];
    }
    button.MouseX = ui->tbMouseH->value();
    button.MouseY = ui->tbMouseV->value();
    button.WheelH = ui->tbMouseWheelH->value();
    button.WheelV = ui->tbMouseWheelV->value();
    const bool absolute = button.Type == ButtonTypeAbsoluteMouse;
    const auto click = [absolute](const QCheckBox* mouse, const QCheckBox* mouse2) {
        return (absolute ? mouse2 : mouse)->isChecked() ? 1 : 0;
    };
    button.ClickLeft = click(ui->cbMouseL, ui->cbMouseL_2);
    button.ClickMiddle = click(ui->cbMouseM, ui->cbMouseM_2);
    button.ClickRight = click(ui->cbMouseR, ui->cbMouseR_2);
    button.Click4 = click(ui->cbMouse4, ui->cbMouse4_2);
    button.Click5 = click(ui->cbMouse5, ui->cbMouse5_2);
    // A pasted line break would split the profile's line and could forge entries after it.
    QString comment = ui->editComment->text();
    for (const QChar lineBreak : {QChar(u'\r'), QChar(u'\n'), QChar(0x2028), QChar(0x2029)}) {
        comment.replace(lineBreak, u' ');
    }
    button.Comment = comment;
}

void TAssignDialog::btnOKClick() {
    if (PageType == NoPage) return;
    TStoreValues values;
    if (!ConvertForStore(values)) return;
    bool gone = false;
    {
        const std::lock_guard lock(csTimer);
        if (ConfigFileManager->NameOf(Profile).isEmpty()) {
            gone = true;
        } else {
            TJoyButton& button = *BoundButton();
            Store(button, values);
            button.Prepare();
            Profile->Modified = true;
            // Nothing else saves a profile that is no longer current before the run ends.
            if (Profile != ConfigFileManager->CurrentConfig)
                ConfigFileManager->SaveProfile(Profile);
        }
    }
    if (gone) {
        ShowError(kError,
                  QStringLiteral("The profile \"%1\" was deleted while this assignment was being "
                                 "edited. The assignment has not been stored.")
                      .arg(ProfileName));
        reject();
        return;
    }
    accept();
}

void TAssignDialog::btnCancelClick() {
    reject();
}

void TAssignDialog::btnClearClick() {
    ui->cbAutoRepeat->setChecked(false);
    ui->cbAutoDelayed->setChecked(false);
    ui->cbAutoDelayed->setEnabled(false);
    ui->editAutoRepeatDelay->setText(QStringLiteral("700"));
    ui->editAutoRepeatDelay->setEnabled(false);
    ui->cbToggle->setChecked(false);
    KeyBuffer.fill(0);
    for (const TKeyField& field : KeyFields) field.edit->SetKeyCode(0);
    ui->rbKeyMultiSwitch2->setChecked(true);
    ui->editKeySwitchDelay->setText(QStringLiteral("500"));
    ui->editMinimumHoldDuration->setText(QStringLiteral("20"));
    for (QSlider* bar : {ui->tbMouseH, ui->tbMouseV, ui->tbMouseWheelH, ui->tbMouseWheelV}) {
        bar->setValue(0);
    }
    for (QCheckBox* box :
         {ui->cbMouseL, ui->cbMouseM, ui->cbMouseR, ui->cbMouse4, ui->cbMouse5, ui->cbMouseL_2,
          ui->cbMouseM_2, ui->cbMouseR_2, ui->cbMouse4_2, ui->cbMouse5_2}) {
        box->setChecked(false);
    }
    ui->tbAccelerationFactor->setValue(1);
    ui->tbAnalogFactor->setValue(kDefaultSpeedAdjust);
    ui->editMouseCenterX->setText(QStringLiteral("50.0"));
    ui->editMouseCenterY->setText(QStringLiteral("50.0"));
    ui->rbMouseAbsRange->setChecked(true);
    ui->tbMouseAbsRangeX->setValue(0);
    ui->tbMouseAbsRangeY->setValue(0);
    ui->cbShiftKey->setCurrentIndex(0);
    ui->cbSwitchProfile->setCurrentIndex(0);
    ui->cbShiftKeyDelayed->setChecked(false);
    ui->cbSwitchProfileDelayed->setChecked(false);
    ui->editShiftKeyDelay->setEnabled(false);
    ui->editSwitchProfileDelay->setEnabled(false);
    ui->editComment->clear();
    UpdateAccelerationLabel();
    // The controls that follow these choices follow them now, as after a click.
    cbAutoRepeatClick();
    rbKeyDelayedSwitchClick();
    rbMouseAbsRangeClick();
}
