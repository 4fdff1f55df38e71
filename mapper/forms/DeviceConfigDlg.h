#pragma once
// "Configure Joystick Devices": per known controller the preferred joystick number, the mapping
// of the four stick axes and the dead zone, with live displays of the raw axes. Edits go
// straight into the device-configuration manager's records; there is nothing to undo on close.

#include <QDialog>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Ui {
class TDeviceConfigDialog;
}
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTabWidget;
class QWidget;
class TDeviceConfig;

class TDeviceConfigDialog : public QDialog {
    Q_OBJECT

public:
    explicit TDeviceConfigDialog(QWidget* owner);
    ~TDeviceConfigDialog() override;

    // The timer thread asks for a repaint of the monitors; one request waits at a time.
    void PostMonitorRepaint();
    // Invalidates the three monitors.
    void RepaintMonitors();

    // The entries 4 to 7 get the smallest source axes that entries 0 to 3 leave unused.
    static void CompleteAxisMapping(std::array<std::int32_t, 8>& mapping);

    // The records stay the manager's; the dialog only holds the list.
    std::vector<TDeviceConfig*> EditedDevices;
    TDeviceConfig* SelectedDevice = nullptr;

    QTabWidget* PageControl1;
    QPushButton* btnOpenControlPanel;
    QComboBox* cbDeviceList;
    QComboBox* cbJoystickNumber;
    QComboBox* cbStick1X;
    QComboBox* cbStick1Y;
    QComboBox* cbStick2X;
    QComboBox* cbStick2Y;
    QWidget* pbStick1;
    QWidget* pbStick2;
    QWidget* pbAxis;
    QSlider* tbAnalogDeadZone;
    QLabel* lblAnalogDeadZone;
    QPushButton* btnClose;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void btnOpenControlPanelClick();
    void cbDeviceListSelect(int row);
    void cbJoystickNumberChange(int row);
    void cbStick1XChange(int tag, int row);
    void tbAnalogDeadZoneChange(int position);
    void pbStick1Paint(QWidget* box, int first);
    void pbAxisPaint();
    // The monitors' source axes for the selected device, a copy the paints read without a lock.
    void TakeShownMapping();

    std::unique_ptr<Ui::TDeviceConfigDialog> ui_;
    std::array<QComboBox*, 4> AxisLists;
    std::array<std::int32_t, 4> ShownMapping{};
    std::atomic<bool> RepaintPending{false};
};

// The dialog while it is open, published by its opener; null otherwise. The timer thread reads
// it under csTimer.
extern std::atomic<TDeviceConfigDialog*> DeviceConfigDialog;

// From any thread: hands a window message to the open dialog, if any.
void PostToDeviceConfigDialog(std::uint32_t message);
