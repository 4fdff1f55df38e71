/*
 * Edits one input slot's assignment in the current profile through a TAssignModel. Load copies the
 * bound button under csTimer, the model turns it into a page, control values and lists, and
 * ShowModel puts them on the pages. The user's edits stay in the controls until ReadModel pulls
 * them back for OK or Clear. On OK, Convert checks the texts and turns them into stored values,
 * and Store writes them into the profile's button under csTimer. The binding tables pair each
 * control with a model member, so showing and reading walk the same lists.
 */
#include "AssignDlg.h"

#include "ConfigFile.h"
#include "ConfigFileManager.h"
#include "FormFont.h"
#include "KeyEdit.h"
#include "Timer.h"
#include "platform/text/Text.h"
#include "ui_AssignDlg.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>

#include <mutex>
#include <optional>

TAssignDialog* AssignDialog = nullptr;

namespace {

using TModel = TAssignModel;
using TField = TAssignModel::TField;
using enum TAssignModel::TPage;

// The analog factor that its default button restores, shown as "100%".
constexpr int kDefaultSpeedAdjust = 100;
// Radius in pixels of the red mark drawn at the centre or target position.
constexpr int kMarkRadius = 2;

QString IntText(std::int32_t value) {
    return QString::number(value);
}

// The controls that each show one field of the model.
template <typename Control, typename Value>
struct TBinding {
    Control* control;
    Value TModel::*field;
};

// Rebuilt from the form's widgets on each call. ShowModel and ReadModel walk the same table, so a
// value is never shown from one member and read back into another.
auto Bars(const Ui::AssignDialog& ui) {
    return std::array<TBinding<QSlider, int>, 8>{
        {{ui.tbMouseH, &TModel::MouseH},
         {ui.tbMouseV, &TModel::MouseV},
         {ui.tbMouseWheelH, &TModel::WheelH},
         {ui.tbMouseWheelV, &TModel::WheelV},
         {ui.tbAccelerationFactor, &TModel::AccelerationFactor},
         {ui.tbAnalogFactor, &TModel::AnalogFactor},
         {ui.tbMouseAbsRangeX, &TModel::RangeX},
         {ui.tbMouseAbsRangeY, &TModel::RangeY}}};
}

auto Boxes(const Ui::AssignDialog& ui) {
    return std::array<TBinding<QCheckBox, bool>, 5>{
        {{ui.cbAutoRepeat, &TModel::AutoRepeat},
         {ui.cbAutoDelayed, &TModel::AutoDelayed},
         {ui.cbToggle, &TModel::Toggle},
         {ui.cbShiftKeyDelayed, &TModel::ShiftDelayed},
         {ui.cbSwitchProfileDelayed, &TModel::ProfileDelayed}}};
}

// The edits and the model's texts they show; the field names those the model converts.
struct TTextBinding {
    QLineEdit* edit;
    QString TModel::*text;
    // Empty only for the comment, which the model keeps as text; FieldOf then gives no field for
    // it.
    std::optional<TField> field;
};

auto Texts(const Ui::AssignDialog& ui) {
    return std::array<TTextBinding, 13>{{
        {ui.editAutoRepeatPerSec, &TModel::AutoRepeatPerSec, TField::AutoRepeatPerSec},
        {ui.editAutoRepeatPeriod, &TModel::AutoRepeatPeriod, TField::AutoRepeatPeriod},
        {ui.editAutoRepeatDelay, &TModel::AutoRepeatDelay, TField::AutoRepeatDelay},
        {ui.editKeySwitchDelay, &TModel::KeySwitchDelay, TField::KeySwitchDelay},
        {ui.editKeyRepeatSwitch, &TModel::KeyRepeatSwitch, TField::KeyRepeatSwitch},
        {ui.editKeyAnalogThreshold1, &TModel::Threshold1, TField::Threshold1},
        {ui.editKeyAnalogThreshold2, &TModel::Threshold2, TField::Threshold2},
        {ui.editMinimumHoldDuration, &TModel::HoldDuration, TField::HoldDuration},
        {ui.editMouseCenterX, &TModel::CenterX, TField::CenterX},
        {ui.editMouseCenterY, &TModel::CenterY, TField::CenterY},
        {ui.editShiftKeyDelay, &TModel::ShiftDelay, TField::ShiftDelay},
        {ui.editSwitchProfileDelay, &TModel::ProfileDelay, TField::ProfileDelay},
        {ui.editComment, &TModel::Comment, std::nullopt},
    }};
}

// The Keyboard 2 mode radios and the mode each stands for.
auto ModeRadios(const Ui::AssignDialog& ui) {
    // ShowModel checks the radio whose mode equals the model's. ReadSwitchMode takes the mode of
    // the checked radio and keeps the old mode when none is checked.
    return std::array<std::pair<QRadioButton*, std::int32_t>, 8>{{
        {ui.rbKeyMultiSwitch2, SwitchRotate2},
        {ui.rbKeyMultiSwitch3, SwitchRotate3},
        {ui.rbKeyMultiSwitch4, SwitchRotate4},
        {ui.rbKeyRepeatSwitch, SwitchPressCount},
        {ui.rbKeyDelayedSwitch, SwitchShortLong},
        {ui.rbKeyMultiSequence, SwitchSequence},
        {ui.rbKeyReleaseSwitch, SwitchOnRelease},
        {ui.rbKeyAnalogSwitch, SwitchAnalogLevel},
    }};
}

// The click boxes of the Mouse page and of the Mouse 2 page, in record order.
auto Clicks(const Ui::AssignDialog& ui) {
    // Index i pairs the same button on both pages and matches Model.Clicks[i] and
    // Model.AbsClicks[i].
    return std::array<std::pair<QCheckBox*, QCheckBox*>, TModel::NumClicks>{{
        {ui.cbMouseL, ui.cbMouseL_2},
        {ui.cbMouseM, ui.cbMouseM_2},
        {ui.cbMouseR, ui.cbMouseR_2},
        {ui.cbMouse4, ui.cbMouse4_2},
        {ui.cbMouse5, ui.cbMouse5_2},
    }};
}

// Refills the list only when its rows differ from rows, so an unchanged list keeps its items, then
// selects row; -1 leaves nothing selected.
void ShowList(QComboBox* list, const QStringList& rows, int row) {
    QStringList shown;
    for (int i = 0; i < list->count(); ++i) shown << list->itemText(i);
    if (shown != rows) {
        list->clear();
        list->addItems(rows);
    }
    list->setCurrentIndex(row);
}

}  // namespace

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

    // Twenty key edits, each with its tag, the index into Model.KeyBuffer. The four edits of the
    // Keyboard page and the first four of Keyboard 2 share tags 0 to 3. Keyboard 2 adds tags 4 to
    // 15 in rows of four, whose third and fourth places are tags 8 to 11 and 12 to 15.
    KeyFields = {{{ui->Key0, 0},   {ui->Key1, 1},   {ui->Key2, 2},   {ui->Key3, 3},
                  {ui->Key11, 0},  {ui->Key12, 1},  {ui->Key13, 2},  {ui->Key14, 3},
                  {ui->Key21, 4},  {ui->Key22, 5},  {ui->Key23, 6},  {ui->Key24, 7},
                  {ui->Key31, 8},  {ui->Key32, 9},  {ui->Key33, 10}, {ui->Key34, 11},
                  {ui->Key41, 12}, {ui->Key42, 13}, {ui->Key43, 14}, {ui->Key44, 15}}};
    // A hidden strip keeps its room, so the pages do not jump when it comes and goes.
    QSizePolicy strip = ui->groupCommon->sizePolicy();
    strip.setRetainSizeWhenHidden(true);
    ui->groupCommon->setSizePolicy(strip);
    // The common strip starts disabled and hidden; PageControl1Change shows it when the model says
    // it applies to the page.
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

void TAssignDialog::WireControls() {
    for (const TKeyField& field : KeyFields) {
        // A captured key goes through KeyCaptured, while a key chosen from a list goes straight
        // into the buffer at the edit's tag. Each lambda holds its own copy of the field.
        connect(field.edit, &TKeyEdit::captured, this,
                [this, field](std::int32_t code) { KeyCaptured(field, code); });
        connect(field.edit, &TKeyEdit::chosen, this, [this, field](std::int32_t code) {
            Model.KeyBuffer[std::size_t(field.tag)] = code;
        });
    }
    // Only the user's changes run the handlers that change other controls: loading sets the
    // controls and then runs what the opening asks for itself.
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (!Loading) PageControl1Change();
    });
    // Clicking the tab already shown emits no currentChanged, but this connection still runs the
    // page logic. A NoPage load, which shows the Disabled page, can therefore be ended by clicking
    // that page.
    connect(ui->PageControl1, &QTabWidget::tabBarClicked, this, [this] { PageControl1Change(); });
    for (const auto& [radio, mode] : ModeRadios(*ui)) {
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
        // Key edits are skipped: they are neither closed to the input method nor filtered here.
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
    // Null when there is no profile or the joystick or slot is out of range, e.g. joystick -1 or
    // slot NumButtons. It points into the profile, and both callers here hold csTimer while they
    // use it.
    if (Profile == nullptr || Model.EditJoystick < 0 || Model.EditJoystick >= MaxJoysticks ||
        EditSlot < 0 || EditSlot >= NumButtons) {
        return nullptr;
    }
    return &Profile->Joysticks[std::size_t(Model.EditJoystick)].Buttons[std::size_t(EditSlot)];
}

void TAssignDialog::Load(int joystick, int slot, const QString& caption) {
    EditSlot = slot;
    setWindowTitle(
        QStringLiteral("Assignment for \"%1\" (Joystick#%2)").arg(caption).arg(joystick + 1));
    // A default button stands in when BoundButton gives null, so the model loads an empty
    // assignment.
    TJoyButton button;
    QStringList names;
    {
        const std::lock_guard lock(csTimer);
        Profile = ConfigFileManager->CurrentConfig;
        ProfileName = ConfigFileManager->NameOf(Profile);
        Model.EditJoystick = joystick;
        if (const TJoyButton* bound = BoundButton()) button = *bound;
        names = ConfigFileManager->ConfigNames;
    }
    // The model loads from the copy taken under the lock, so the button itself is not read again
    // while the model works.
    Model.Load(button, joystick, Profile->NumberOfJoysticks, names);
    // Kept before ShowModel, whose rbKeyDelayedSwitchClick runs PageControl1Change. That sets
    // PageType to the tab shown, which is the Disabled page for NoPage, so the model's NoPage is
    // put back below.
    const int page = Model.PageType;
    ui->cbKeySelect->setCurrentIndex(0);
    ui->cbKeyNum->setCurrentIndex(0);
    ShowModel();
    if (page == TAssignModel::NoPage) {
        // No page stands for this kind: the Disabled page shows, and OK and Cancel wait until
        // the user chooses a page.
        Model.PageType = TAssignModel::NoPage;
        ui->btnOK->setEnabled(false);
        ui->btnCancel->setEnabled(false);
    }
}

void TAssignDialog::ShowModel() {
    // Loading keeps the tab and range handlers from acting as user changes while the controls are
    // set.
    Loading = true;
    // NoPage has no tab of its own and shows the Disabled page.
    const int page =
        Model.PageType == TAssignModel::NoPage ? TAssignModel::PageDisabled : Model.PageType;
    ui->PageControl1->setCurrentIndex(page);
    for (const auto& [bar, field] : Bars(*ui)) bar->setValue(Model.*field);
    for (const auto& [box, field] : Boxes(*ui)) box->setChecked(Model.*field);
    for (const TTextBinding& text : Texts(*ui)) text.edit->setText(Model.*text.text);
    for (const auto& [radio, mode] : ModeRadios(*ui)) {
        if (mode == Model.SwitchMode) radio->setChecked(true);
    }
    const auto clicks = Clicks(*ui);
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        clicks[i].first->setChecked(Model.Clicks[i]);
        clicks[i].second->setChecked(Model.AbsClicks[i]);
    }
    (Model.Spring ? ui->rbMouseAbsRange : ui->rbMouseAbsTarget)->setChecked(true);
    ShowList(ui->cbShiftKey, Model.ShiftRows, Model.ShiftRow);
    ShowList(ui->cbSwitchProfile, Model.ProfileRows, Model.ProfileRow);
    for (std::size_t f = 0; f < KeyFields.size(); ++f) {
        // Each key field shows its buffer entry only on the side in use: the first KeysPerInput
        // fields when the model does not show multiple keys, the rest when it does. The other side
        // shows code 0.
        const bool shown = (f < std::size_t(KeysPerInput)) != Model.MultiKeysShown();
        KeyFields[f].edit->SetKeyCode(shown ? Model.KeyBuffer[std::size_t(KeyFields[f].tag)] : 0);
    }
    // The labels and enabled controls that follow these choices follow them now.
    for (const auto change :
         {&TAssignDialog::sbMouseHChange, &TAssignDialog::sbMouseVChange,
          &TAssignDialog::tbMouseWheelHChange, &TAssignDialog::tbMouseWheelVChange,
          &TAssignDialog::tbAnalogFactorChange, &TAssignDialog::UpdateAccelerationLabel,
          &TAssignDialog::tbMouseAbsRangeXChange, &TAssignDialog::tbMouseAbsRangeYChange,
          &TAssignDialog::cbAutoRepeatClick, &TAssignDialog::cbAutoDelayedClick,
          &TAssignDialog::cbShiftKeyDelayedClick, &TAssignDialog::cbSwitchProfileDelayedClick,
          &TAssignDialog::rbKeyDelayedSwitchClick, &TAssignDialog::rbMouseAbsRangeClick}) {
        (this->*change)();
    }
    Loading = false;
}

// The key buffer, the page and the auto-repeat value follow the user's changes as they are made;
// everything else is read from the controls when it is needed.
void TAssignDialog::ReadModel() {
    for (const auto& [bar, field] : Bars(*ui)) Model.*field = bar->value();
    for (const auto& [box, field] : Boxes(*ui)) Model.*field = box->isChecked();
    for (const TTextBinding& text : Texts(*ui)) Model.*text.text = text.edit->text();
    ReadSwitchMode();
    const auto clicks = Clicks(*ui);
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        Model.Clicks[i] = clicks[i].first->isChecked();
        Model.AbsClicks[i] = clicks[i].second->isChecked();
    }
    Model.Spring = ui->rbMouseAbsRange->isChecked();
    Model.ShiftRow = ui->cbShiftKey->currentIndex();
    Model.ProfileRow = ui->cbSwitchProfile->currentIndex();
}

void TAssignDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The dialog is centred on the primary screen each time it is shown, whoever owns it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    // Focus goes to the first control of the model's page; NoPage, Disabled and other pages leave
    // the focus as it is.
    FormActivate();
}

void TAssignDialog::FormActivate() {
    switch (Model.PageType) {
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
    // The tab index is the page number, both here and in ShowModel's setCurrentIndex, so the tabs
    // must stay in the order of TAssignModel's page values.
    Model.PageType = ui->PageControl1->currentIndex();
    // Page and mode are both current in the model before StripApplies decides on the common strip.
    ReadSwitchMode();
    const bool strip = Model.StripApplies();
    ui->groupCommon->setEnabled(strip);
    ui->groupCommon->setVisible(strip);
    // Any run of the page logic ends the waiting state of a NoPage load.
    ui->btnOK->setEnabled(true);
    ui->btnCancel->setEnabled(true);
}

void TAssignDialog::ReadSwitchMode() {
    for (const auto& [radio, mode] : ModeRadios(*ui)) {
        if (radio->isChecked()) Model.SwitchMode = mode;
    }
}

void TAssignDialog::rbKeyDelayedSwitchClick() {
    ReadSwitchMode();
    // Tags 8 to 11 and 12 to 15 are the third and fourth places of the Keyboard 2 rows. Each set
    // is enabled only when the chosen mode uses it, and fields with tags below 8 are left as they
    // are.
    const TAssignModel::TModeControls used = TAssignModel::ControlsOf(Model.SwitchMode);
    ui->lblKey3->setEnabled(used.column3);
    ui->lblKey4->setEnabled(used.column4);
    for (const TKeyField& field : KeyFields) {
        if (field.tag >= 8 && field.tag < 12) field.edit->setEnabled(used.column3);
        if (field.tag >= 12) field.edit->setEnabled(used.column4);
    }
    ui->editMinimumHoldDuration->setEnabled(used.hold);
    ui->editKeyRepeatSwitch->setEnabled(used.repeatSwitch);
    ui->editKeySwitchDelay->setEnabled(used.switchDelay);
    ui->editKeyAnalogThreshold1->setEnabled(used.thresholds);
    ui->editKeyAnalogThreshold2->setEnabled(used.thresholds);
    // Also runs the page logic, so a change of mode reconsiders the common strip.
    PageControl1Change();
}

void TAssignDialog::cbAutoRepeatClick() {
    const bool repeat = ui->cbAutoRepeat->isChecked();
    ui->editAutoRepeatPerSec->setEnabled(repeat);
    ui->editAutoRepeatPeriod->setEnabled(repeat);
    // Turning auto-repeat off disables the rate, the period and the delayed choice; the delayed
    // box keeps its check.
    ui->cbAutoDelayed->setEnabled(repeat);
}

void TAssignDialog::cbAutoDelayedClick() {
    ui->editAutoRepeatDelay->setEnabled(ui->cbAutoDelayed->isChecked());
}

// ---- mouse pages -----------------------------------------------------------------------------

void TAssignDialog::sbMouseHChange() {
    ui->lblMouseH->setText(IntText(ui->tbMouseH->value()));
}

void TAssignDialog::sbMouseVChange() {
    // The label shows the slider's value negated: a value of 5 reads "-5".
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
    // While loading, both ranges are set from the model, and neither may reset the other.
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
    // Redraws, so the range line appears or disappears with the choice.
    ui->pbMouseAbs->update();
}

// Draws the position box. The centre edits are percentages of its width and height: 50 and 25 on a
// 200 by 100 box put the mark at (100, 25). In spring mode a black line runs from that point by
// the range sliders, also in percent. A centre text that is no number counts as 0, the top-left
// corner.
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
    // The mark is a filled red circle in the square from 2 pixels left of and above the point to 2
    // pixels right of and below it.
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

std::optional<TAssignModel::TField> TAssignDialog::FieldOf(const QObject* edit) const {
    // The model field behind an edit, used by the checks made when an edit is left; the comment
    // and any other control give none.
    for (const TTextBinding& text : Texts(*ui)) {
        if (text.edit == edit) return text.field;
    }
    return std::nullopt;
}

QWidget* TAssignDialog::EditOf(TAssignModel::TField field) const {
    for (const TTextBinding& text : Texts(*ui)) {
        if (text.field == field) return text.edit;
    }
    // A field that has no edit in Texts is taken as the profile switch list, which then gets the
    // focus.
    return ui->cbSwitchProfile;
}

// ---- OK, Cancel, Clear -----------------------------------------------------------------------

void TAssignDialog::btnOKClick() {
    // Guards a NoPage load, which waits until a page is chosen.
    if (Model.PageType == TAssignModel::NoPage) return;
    ReadModel();
    TAssignModel::TStoreValues values;
    // A refusal names a caption, a text and a field. The dialog stays open with the focus on that
    // field's control, and nothing is stored.
    if (const auto refusal = Model.Convert(values)) {
        ShowError(refusal->caption, refusal->text);
        EditOf(refusal->field)->setFocus();
        return;
    }
    bool gone = false;
    {
        const std::lock_guard lock(csTimer);
        // An empty name is taken to mean that the profile is no longer in the manager's list, so
        // the button it pointed into is not written.
        if (ConfigFileManager->NameOf(Profile).isEmpty()) {
            gone = true;
        } else {
            // Store writes the converted values into the profile's button, and Prepare runs on it
            // afterwards, both while the tick is kept out by the lock.
            TJoyButton& button = *BoundButton();
            Model.Store(button, values);
            button.Prepare();
            Profile->Modified = true;
            // Nothing else saves a profile that is no longer current before the run ends.
            if (Profile != ConfigFileManager->CurrentConfig)
                ConfigFileManager->SaveProfile(Profile);
        }
    }
    if (gone) {
        ShowError(QStringLiteral("Error"),
                  QStringLiteral("The profile \"%1\" was deleted while this assignment was being "
                                 "edited. The assignment has not been stored.")
                      .arg(ProfileName));
        // The dialog closes as rejected, so Execute's caller sees that nothing was stored.
        reject();
        return;
    }
    accept();
}

void TAssignDialog::btnCancelClick() {
    reject();
}

void TAssignDialog::btnClearClick() {
    // The controls are read first, so that whatever Model.Clear keeps holds the user's current
    // values rather than the loaded ones.
    ReadModel();
    Model.Clear();
    // ShowModel sets Loading and reruns the handlers, so the labels and enabled states follow the
    // cleared values.
    ShowModel();
}
