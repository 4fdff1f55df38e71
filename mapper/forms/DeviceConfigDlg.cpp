/*
 * Lets the user edit the device-configuration manager's record for each known controller and shows
 * live axis monitors drawn from that record's AxisMonitor readings. cbDeviceListSelect loads one
 * record with every control's handler silenced, and the change handlers write single fields back
 * under csTimer. The timer thread reaches the dialog only through DeviceConfigDialog and
 * PostToDeviceConfigDialog, which queue at most one repaint event at a time; event() turns that
 * event into updates of the three monitors, which eventFilter paints.
 */
#include "DeviceConfigDlg.h"

#include "Deviceconfigmanager.h"
#include "FormFont.h"
#include "Timer.h"
#include "WindowMessages.h"
#include "ui_DeviceConfigDlg.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QProcess>
#include <QSignalBlocker>
#include <QStandardPaths>

#include <mutex>

std::atomic<TDeviceConfigDialog*> DeviceConfigDialog{nullptr};

namespace {

// Source axes are numbered 0 to 7; the full AxisMapping has this many entries, and entries 4 to 7
// are derived.
constexpr int NumSourceAxes = 8;
// The entries the lists edit: 0 and 1 for stick 1, 2 and 3 for stick 2.
constexpr int NumStickEntries = 4;
// A registered type of its own, so that event() can tell the repaint request from every other
// event.
const QEvent::Type kMonitorEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// The system's controller settings stand-in; without it the button stays disabled.
const QString ControlPanelProgram = QStringLiteral("jstest-gtk");

bool IsSourceAxis(std::int32_t axis) {
    return axis >= 0 && axis < NumSourceAxes;
}

// Selects a row without running the list's change handler; a value without a row shows none.
void ShowRow(QComboBox* list, int row) {
    const QSignalBlocker block(list);
    list->setCurrentIndex(row >= 0 && row < list->count() ? row : -1);
}

}  // namespace

// Any other message is dropped, and with no dialog open the request goes nowhere.
void PostToDeviceConfigDialog(std::uint32_t message) {
    if (message != WM_QXD_DEVICE_MONITOR) return;
    if (TDeviceConfigDialog* dialog = DeviceConfigDialog.load()) dialog->PostMonitorRepaint();
}

TDeviceConfigDialog::TDeviceConfigDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::TDeviceConfigDialog>()) {
    ui_->setupUi(this);
    setFont(FormFont(QStringLiteral("Tahoma"), 11));
    setFixedSize(size());
    PageControl1 = ui_->PageControl1;
    btnOpenControlPanel = ui_->btnOpenControlPanel;
    cbDeviceList = ui_->cbDeviceList;
    cbJoystickNumber = ui_->cbJoystickNumber;
    cbStick1X = ui_->cbStick1X;
    cbStick1Y = ui_->cbStick1Y;
    cbStick2X = ui_->cbStick2X;
    cbStick2Y = ui_->cbStick2Y;
    pbStick1 = ui_->pbStick1;
    pbStick2 = ui_->pbStick2;
    pbAxis = ui_->pbAxis;
    tbAnalogDeadZone = ui_->tbAnalogDeadZone;
    lblAnalogDeadZone = ui_->lblAnalogDeadZone;
    btnClose = ui_->btnClose;
    AxisLists = {cbStick1X, cbStick1Y, cbStick2X, cbStick2Y};

    const QStringList axisNames = {QStringLiteral("X-axis"),  QStringLiteral("Y-axis"),
                                   QStringLiteral("Z-axis"),  QStringLiteral("RX-axis"),
                                   QStringLiteral("RY-axis"), QStringLiteral("RZ-axis"),
                                   QStringLiteral("Axis 7"),  QStringLiteral("Axis 8")};
    for (QComboBox* list : AxisLists) {
        list->addItems(axisNames);
        // The list starts with no row, and this is set before the connect below, so nothing is
        // written.
        list->setCurrentIndex(-1);
        // The form's Tag property gives the entry, 0 to 3, that this list edits; a value outside
        // that range makes its handler do nothing.
        const int tag = list->property("Tag").toInt();
        connect(list, &QComboBox::currentIndexChanged, this,
                [this, tag](int row) { cbStick1XChange(tag, row); });
    }
    // Row 0 stands for PreferredNumber -1 and row n for n - 1, so the 33 rows cover -1 to 31.
    cbJoystickNumber->addItem(QStringLiteral("Default (the same as Windows)"));
    for (int n = 1; n <= 32; ++n) cbJoystickNumber->addItem(QStringLiteral("Joystick %1").arg(n));
    cbJoystickNumber->setCurrentIndex(-1);
    for (QWidget* box : {pbStick1, pbStick2, pbAxis}) box->installEventFilter(this);
    // The button is enabled only when the program is found on the search path.
    btnOpenControlPanel->setEnabled(!QStandardPaths::findExecutable(ControlPanelProgram).isEmpty());
    PageControl1->setCurrentIndex(0);

    connect(btnOpenControlPanel, &QPushButton::clicked, this,
            &TDeviceConfigDialog::btnOpenControlPanelClick);
    connect(cbDeviceList, &QComboBox::currentIndexChanged, this,
            &TDeviceConfigDialog::cbDeviceListSelect);
    connect(cbJoystickNumber, &QComboBox::currentIndexChanged, this,
            &TDeviceConfigDialog::cbJoystickNumberChange);
    connect(tbAnalogDeadZone, &QSlider::valueChanged, this,
            &TDeviceConfigDialog::tbAnalogDeadZoneChange);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    if (DeviceConfigManager != nullptr) EditedDevices = DeviceConfigManager->GetList();
    // The blocker lasts to the end of the constructor, so filling the list and setting its row run
    // no handler; the one load is the explicit call below.
    const QSignalBlocker block(cbDeviceList);
    cbDeviceList->clear();
    int selected = 0;
    for (std::size_t i = 0; i < EditedDevices.size(); ++i) {
        const TDeviceConfig* device = EditedDevices[i];
        cbDeviceList->addItem(device->Present ? device->Name + QStringLiteral(" (Connected)")
                                              : device->Name);
        // The loop overwrites selected, so the last device with DeviceIndex 0 is selected, or the
        // first row if none has it.
        if (device->DeviceIndex == 0) selected = static_cast<int>(i);
    }
    if (!EditedDevices.empty()) {
        cbDeviceList->setCurrentIndex(selected);
        cbDeviceListSelect(selected);
    }
}

TDeviceConfigDialog::~TDeviceConfigDialog() {
    // Normally the opener has already withdrawn the dialog; if not, no tick may still be about
    // to post to it once it is gone.
    TDeviceConfigDialog* self = this;
    // The pointer is cleared only if it is still this dialog, so that no later tick finds it.
    if (DeviceConfigDialog.compare_exchange_strong(self, nullptr)) {
        // The lock is taken and released at once: a tick that holds csTimer and may have read the
        // old pointer finishes before destruction goes on.
        const std::lock_guard barrier(csTimer);
    }
    WindowMirror.DeviceDialog = 0;
}

void TDeviceConfigDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    WindowMirror.DeviceDialog = static_cast<platform::output::WindowId>(winId());
}

void TDeviceConfigDialog::hideEvent(QHideEvent* event) {
    WindowMirror.DeviceDialog = 0;
    QDialog::hideEvent(event);
}

void TDeviceConfigDialog::PostMonitorRepaint() {
    // The flag stays set until event() handles the posted event, so a burst of ticks queues only
    // one event.
    if (!RepaintPending.exchange(true)) {
        QCoreApplication::postEvent(this, new QEvent(kMonitorEvent));
    }
}

bool TDeviceConfigDialog::event(QEvent* event) {
    if (event->type() == kMonitorEvent) {
        // The flag is cleared before the repaint, so a request made during the repaint posts a new
        // event.
        RepaintPending = false;
        RepaintMonitors();
        return true;
    }
    return QDialog::event(event);
}

void TDeviceConfigDialog::RepaintMonitors() {
    pbStick1->update();
    pbStick2->update();
    pbAxis->update();
}

bool TDeviceConfigDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint) {
        // Stick 1 shows entries 0 and 1, and stick 2 shows entries 2 and 3; returning true keeps
        // the widget's own paint from running.
        if (watched == pbStick1) {
            pbStick1Paint(pbStick1, 0);
            return true;
        }
        if (watched == pbStick2) {
            pbStick1Paint(pbStick2, 2);
            return true;
        }
        if (watched == pbAxis) {
            pbAxisPaint();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TDeviceConfigDialog::btnOpenControlPanelClick() {
    QProcess::startDetached(ControlPanelProgram, {});
}

void TDeviceConfigDialog::TakeShownMapping() {
    for (int i = 0; i < NumStickEntries; ++i) {
        // With no device, every entry is -1, which the paints draw as a reading of 0.
        ShownMapping[i] = SelectedDevice != nullptr ? SelectedDevice->AxisMapping[i] : -1;
    }
}

void TDeviceConfigDialog::cbDeviceListSelect(int row) {
    if (row < 0 || row >= static_cast<int>(EditedDevices.size())) return;
    SelectedDevice = EditedDevices[row];
    TakeShownMapping();
    // Showing a record must not write it back: the controls are set with their handlers quiet,
    // so a dead zone between the bar's steps, or a mapping entry without a row, stays as stored.
    ShowRow(cbJoystickNumber, SelectedDevice->PreferredNumber + 1);
    for (int i = 0; i < NumStickEntries; ++i) {
        ShowRow(AxisLists[i], IsSourceAxis(ShownMapping[i]) ? ShownMapping[i] : -1);
        // For XInput devices the lists show the stored mapping but are disabled.
        AxisLists[i]->setEnabled(!SelectedDevice->IsXInput);
    }
    // The value is stored at 100 per bar step: 2550 shows 25 and, with the bar's handler quiet,
    // stays 2550.
    const int position = SelectedDevice->AnalogDeadZone / 100;
    {
        const QSignalBlocker block(tbAnalogDeadZone);
        tbAnalogDeadZone->setValue(position);
    }
    lblAnalogDeadZone->setText(QStringLiteral("%1%").arg(position));
    RepaintMonitors();
}

void TDeviceConfigDialog::cbJoystickNumberChange(int row) {
    if (SelectedDevice == nullptr || row < 0) return;
    // The field is written under csTimer, the lock the timer thread also takes.
    const std::lock_guard lock(csTimer);
    SelectedDevice->PreferredNumber = row - 1;
}

void TDeviceConfigDialog::cbStick1XChange(int tag, int row) {
    // A list without a chosen row names no axis; it never writes one.
    if (SelectedDevice == nullptr || !IsSourceAxis(row) || tag < 0 || tag >= NumStickEntries) {
        return;
    }
    {
        const std::lock_guard lock(csTimer);
        SelectedDevice->AxisMapping[tag] = row;
        // Entries 4 to 7 are recomputed within the same lock as the entry they follow from.
        CompleteAxisMapping(SelectedDevice->AxisMapping);
    }
    TakeShownMapping();
    RepaintMonitors();
}

void TDeviceConfigDialog::CompleteAxisMapping(std::array<std::int32_t, 8>& mapping) {
    // Entries 0 to 3 that name no axis mark nothing. For example, {0, 1, 3, 5} leaves 2, 4, 6 and
    // 7 free, and these become entries 4 to 7 in that order.
    std::array<bool, NumSourceAxes> used{};
    for (int i = 0; i < NumStickEntries; ++i) {
        if (IsSourceAxis(mapping[i])) used[mapping[i]] = true;
    }
    for (int i = NumStickEntries; i < NumSourceAxes; ++i) {
        int axis = 0;
        while (axis < NumSourceAxes && used[axis]) ++axis;
        // Four entries never outnumber the axes that four others leave free.
        mapping[i] = axis;
        used[axis] = true;
    }
}

void TDeviceConfigDialog::tbAnalogDeadZoneChange(int position) {
    lblAnalogDeadZone->setText(QStringLiteral("%1%").arg(position));
    if (SelectedDevice == nullptr) return;
    const std::lock_guard lock(csTimer);
    // The position is stored at 100 per step: position 25 writes 2500.
    SelectedDevice->AnalogDeadZone = position * 100;
}

void TDeviceConfigDialog::pbStick1Paint(QWidget* box, int first) {
    auto monitor = [this](std::int32_t axis) {
        if (SelectedDevice == nullptr || !IsSourceAxis(axis)) return 0;
        return static_cast<int>(SelectedDevice->AxisMonitor[axis].load(std::memory_order_relaxed));
    };
    const int x = monitor(ShownMapping[first]);
    const int y = monitor(ShownMapping[first + 1]);
    QPainter painter(box);
    painter.fillRect(box->rect(), Qt::white);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::black);
    // The 8-pixel dot's corner sits at the reading plus 46, so readings of 0 put its centre at
    // (50, 50).
    painter.drawEllipse(QRect(x + 46, y + 46, 8, 8));
}

void TDeviceConfigDialog::pbAxisPaint() {
    static const char* const names[NumSourceAxes] = {"X",  "Y",  "Z",       "RX",
                                                     "RY", "RZ", "Slider1", "Slider2"};
    QPainter painter(pbAxis);
    painter.fillRect(pbAxis->rect(), pbAxis->palette().color(QPalette::Window));
    painter.setPen(Qt::black);
    painter.setBrush(Qt::black);
    const int ascent = painter.fontMetrics().ascent();
    for (int i = 0; i < NumSourceAxes; ++i) {
        const int v = SelectedDevice != nullptr
                          ? SelectedDevice->AxisMonitor[i].load(std::memory_order_relaxed)
                          : 0;
        // The rows are 20 pixels apart: the name at x 6, a line from x 40 to 140, and a 2-pixel
        // marker at 89 plus the reading, so a reading of 0 covers 89 to 90 at the line's middle.
        const int top = 20 * i;
        painter.drawText(6, top + 10 + ascent, QString::fromLatin1(names[i]));
        painter.drawLine(40, top + 16, 140, top + 16);
        painter.fillRect(QRect(89 + v, top + 13, 2, 7), Qt::black);
    }
}
