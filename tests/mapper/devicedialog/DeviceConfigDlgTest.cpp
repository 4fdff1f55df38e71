/*
 * Drives TDeviceConfigDialog against the global DeviceConfigManager, with settings loaded from a
 * temporary folder through TApplicationInfo. The static tests create records with FindOrAdd, open
 * the dialog and check both what its controls show and which record fields they write. The live
 * tests add a virtual joystick, run the input timer with TDialogHost as the engine host, and find
 * the stick monitor's mark by scanning captured pixels. Several tests compare the saved settings
 * text before and after the dialog opens and closes, so the dialog must not change stored values
 * just by showing them.
 */
#include "AppInfo.h"
#include "ConfigFile.h"
#include "DeviceConfigDlg.h"
#include "Deviceconfigmanager.h"
#include "Engine.h"
#include "Eventimpl.h"
#include "JoystickDI.h"
#include "Timer.h"
#include "platform/input/VirtualDevices.h"
#include "platform/output/RecordingSynthesizer.h"
#include "tests/support/EventLimit.h"
#include "tests/support/QtApplication.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

using Mapping = std::array<std::int32_t, 8>;

// The tick's view of the program: one profile, and the dialog's monitor requests.
class TDialogHost final : public TEngineHost {
public:
    TConfigFile* CurrentProfile() override { return &profile; }
    void LoadConfigFile(const QString&) override {}
    void OnTargetWindowChanged(const QString&, const QString&) override {}
    void PostToMainWindow(std::uint32_t) override {}
    // This is the only call that reaches the dialog; the live tests see monitor updates through
    // it.
    void PostToDeviceDialog(std::uint32_t message) override { PostToDeviceConfigDialog(message); }

    // The live fixture sets its NumberOfJoysticks before the timer runs.
    TConfigFile profile;
};

// Settings in a private folder with the device records the test writes.
class DeviceDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        ASSERT_TRUE(dir_.isValid());
        // Qt reads XDG_RUNTIME_DIR for its runtime files, so pointing it at the private folder
        // keeps each test's runtime files inside it.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_.path()));
    }
    void TearDown() override {
        // The dialog goes first, and AppInfo is cleared before info_ is freed with the fixture, so
        // the global pointer never outlives its object.
        dialog_.reset();
        AppInfo = nullptr;
    }

    // Loads the settings file with the given text (empty: no file).
    void LoadSettings(const QByteArray& text) {
        const QString folder = dir_.path() + QStringLiteral("/");
        // With empty text no file is written, so LoadIniFile starts from a missing file.
        if (!text.isEmpty()) {
            QFile file(folder + QStringLiteral("Marvokin.ini"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        info_ =
            std::make_unique<TApplicationInfo>(folder + QStringLiteral("Marvokin"), QStringList());
        AppInfo = info_.get();
        // LoadIniFile must return 0, for a written file and for a missing one alike.
        ASSERT_EQ(info_->LoadIniFile(), 0);
    }
    std::string SavedSettings() {
        // Saves first, so the bytes returned are what the program would write now; tests compare
        // two such snapshots.
        info_->SaveIniFile();
        QFile file(info_->IniFile);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().toStdString();
    }
    TDeviceConfigDialog& Open() {
        dialog_ = std::make_unique<TDeviceConfigDialog>(nullptr);
        return *dialog_;
    }
    TDeviceConfig* Record(const char* guid) {
        // FindOrAdd hands back the record that already exists for the identifier, so a test may
        // ask for it again by GUID.
        return DeviceConfigManager->FindOrAdd(QString::fromLatin1(guid));
    }
    std::vector<QString> Rows(const QComboBox* list) {
        std::vector<QString> rows;
        for (int i = 0; i < list->count(); ++i) rows.push_back(list->itemText(i));
        return rows;
    }
    // The centre of the black mark in a stick monitor, in the box's pixels.
    static std::optional<QPoint> MarkCentre(QWidget* box) {
        // grab() paints the widget now, whether or not the dialog asked for a repaint.
        return MarkCentre(box->grab().toImage());
    }
    // The same as the screen shows it: only a repaint the dialog asked for changes it.
    static std::optional<QPoint> ShownMarkCentre(QWidget* box) {
        const QPoint at = box->mapTo(box->window(), QPoint(0, 0));
        // This captures the screen at the box's position within its window, so it changes only
        // after a repaint has reached the screen.
        return MarkCentre(
            box->screen()
                ->grabWindow(box->window()->winId(), at.x(), at.y(), box->width(), box->height())
                .toImage());
    }
    // Averages the coordinates of every pixel with gray below 64, using integer division. For
    // example, dark pixels at x 49, 50 and 51 give 50. With no dark pixel the result is nullopt.
    static std::optional<QPoint> MarkCentre(const QImage& image) {
        long sumX = 0, sumY = 0, count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 64) {
                    sumX += x;
                    sumY += y;
                    ++count;
                }
            }
        }
        if (count == 0) return std::nullopt;
        return QPoint(int(sumX / count), int(sumY / count));
    }

    QTemporaryDir dir_;
    std::unique_ptr<TApplicationInfo> info_;
    std::unique_ptr<TDeviceConfigDialog> dialog_;
};

TEST_F(DeviceDialogTest, ListsKnownDevicesAndSelectsTheFirstDetectedOne) {
    LoadSettings({});
    TDeviceConfig* remembered = Record("{AAAA}");
    remembered->Name = QStringLiteral("Old Stick");
    TDeviceConfig* pad = Record("XInput-0");
    pad->Name = QStringLiteral("XInput Device #1");
    pad->Present = true;
    pad->DeviceIndex = 0;
    TDeviceConfig* stick = Record("{BBBB}");
    stick->Name = QStringLiteral("Flight Stick");
    stick->Present = true;
    stick->DeviceIndex = 0;
    stick->AxisMapping = {0, 1, 2, 5, 3, 4, 6, 7};

    TDeviceConfigDialog& dialog = Open();
    EXPECT_EQ(dialog.PageControl1->currentIndex(), 0);
    // Rows follow the record order, and each record with Present set gets " (Connected)".
    EXPECT_EQ(Rows(dialog.cbDeviceList),
              (std::vector<QString>{"Old Stick", "XInput Device #1 (Connected)",
                                    "Flight Stick (Connected)"}));
    // One default row, then Joystick 1 to Joystick 32.
    ASSERT_EQ(dialog.cbJoystickNumber->count(), 33);
    EXPECT_EQ(dialog.cbJoystickNumber->itemText(0), "Default (the same as Windows)");
    EXPECT_EQ(dialog.cbJoystickNumber->itemText(32), "Joystick 32");
    // The last device with index 0 is shown.
    EXPECT_EQ(dialog.cbDeviceList->currentIndex(), 2);
    EXPECT_EQ(dialog.SelectedDevice, stick);
    // Rows name the axes X, Y, Z, RX, RY, RZ, ... by index, so entry 2 = 2 shows Z and entry 3 = 5
    // shows RZ.
    EXPECT_EQ(dialog.cbStick2X->currentText(), "Z-axis");
    EXPECT_EQ(dialog.cbStick2Y->currentText(), "RZ-axis");
    EXPECT_TRUE(dialog.cbStick1X->isEnabled());

    // A pad's axes are fixed.
    dialog.cbDeviceList->setCurrentIndex(1);
    EXPECT_EQ(dialog.SelectedDevice, pad);
    for (QComboBox* list :
         {dialog.cbStick1X, dialog.cbStick1Y, dialog.cbStick2X, dialog.cbStick2Y}) {
        EXPECT_FALSE(list->isEnabled());
    }
}

// With nothing selected the bar still updates its label, but it creates no record.
TEST_F(DeviceDialogTest, WithoutDevicesTheBarMovesOnlyItsLabel) {
    LoadSettings({});
    TDeviceConfigDialog& dialog = Open();
    dialog.PageControl1->setCurrentIndex(1);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, EventLimitMs));
    EXPECT_EQ(dialog.cbDeviceList->count(), 0);
    EXPECT_EQ(dialog.SelectedDevice, nullptr);
    dialog.tbAnalogDeadZone->setValue(37);
    EXPECT_EQ(dialog.lblAnalogDeadZone->text(), "37%");
    EXPECT_TRUE(DeviceConfigManager->GetList().empty());
    // Rest positions: the mark sits in the middle of both stick boxes.
    EXPECT_EQ(MarkCentre(dialog.pbStick1), QPoint(50, 50));
    EXPECT_EQ(MarkCentre(dialog.pbStick2), QPoint(50, 50));
}

TEST_F(DeviceDialogTest, EachControlWritesItsFieldOfTheSelectedDevice) {
    LoadSettings({});
    TDeviceConfig* device = Record("{CCCC}");
    device->Present = true;
    device->DeviceIndex = 0;
    device->AxisMapping = {0, 1, 2, 5, 3, 4, 6, 7};
    device->AnalogDeadZone = 1000;
    TDeviceConfigDialog& dialog = Open();
    // The stored dead zone is in hundredths of a percent: 1000 shows as 10 on the bar.
    EXPECT_EQ(dialog.tbAnalogDeadZone->value(), 10);
    EXPECT_EQ(dialog.lblAnalogDeadZone->text(), "10%");

    dialog.tbAnalogDeadZone->setValue(25);
    EXPECT_EQ(device->AnalogDeadZone, 2500);
    EXPECT_EQ(dialog.lblAnalogDeadZone->text(), "25%");

    const struct {
        int row;
        int preferred;
    } numbers[] = {{3, 2}, {0, -1}, {32, 31}};
    for (const auto& c : numbers) {
        dialog.cbJoystickNumber->setCurrentIndex(c.row);
        EXPECT_EQ(device->PreferredNumber, c.preferred) << "row " << c.row;
    }

    // Stick 2 horizontal to RX on X, Y, Z, RZ.
    dialog.cbStick2X->setCurrentIndex(3);
    // RX was in entry 4, so the two entries swap: entry 2 becomes 3 and entry 4 takes the old 2.
    // No axis ends up in two entries.
    EXPECT_EQ(device->AxisMapping, (Mapping{0, 1, 3, 5, 2, 4, 6, 7}));
    // Clearing a list's choice names no axis and writes nothing.
    dialog.cbStick1X->setCurrentIndex(-1);
    EXPECT_EQ(device->AxisMapping, (Mapping{0, 1, 3, 5, 2, 4, 6, 7}));
}

// The first four entries stay. The remaining four get, in ascending order, the lowest axes those
// four do not use. For {0,1,3,4}, that is 2, 5, 6, 7. -1 counts as no axis, so 0 is still free in
// the last case.
TEST_F(DeviceDialogTest, CompletionFillsTheRemainingAxesInOrder) {
    const struct {
        const char* name;
        Mapping before;
        Mapping after;
    } cases[] = {
        {"X, Y, RX, RY", {0, 1, 3, 4, 7, 7, 7, 7}, {0, 1, 3, 4, 2, 5, 6, 7}},
        {"sliders as stick 2", {0, 1, 6, 7, 0, 0, 0, 0}, {0, 1, 6, 7, 2, 3, 4, 5}},
        {"one axis twice", {0, 0, 1, 2, 9, 9, 9, 9}, {0, 0, 1, 2, 3, 4, 5, 6}},
        {"unmapped entry marks nothing", {-1, 1, 2, 3, 0, 0, 0, 0}, {-1, 1, 2, 3, 0, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        Mapping mapping = c.before;
        TDeviceConfigDialog::CompleteAxisMapping(mapping);
        EXPECT_EQ(mapping, c.after) << c.name;
    }
}

TEST_F(DeviceDialogTest, OpeningAndClosingLeavesTheSettingsFileAsItWas) {
    // Values that the controls cannot show exactly: a dead zone between the bar's steps, an
    // unmapped device, a preferred number of the last row.
    LoadSettings(
        "[DeviceConfig]\r\nCount=2\r\n"
        "[DeviceConfig-1]\r\nGUID={1111}\r\nName=Half Step\r\nPreferredNumber=31\r\n"
        "AnalogDeadZone=1050\r\nAxisMapping=0:1:2:5:3:4:6:7\r\n"
        "[DeviceConfig-2]\r\nGUID={2222}\r\nName=Never Mapped\r\nPreferredNumber=-1\r\n"
        "AnalogDeadZone=9999\r\nAxisMapping=/:1:2:3:4:5:6:7\r\n");
    const std::string before = SavedSettings();
    // Both ways of closing, Escape and the Close button, must leave the records alone.
    for (const bool byButton : {false, true}) {
        TDeviceConfigDialog& dialog = Open();
        dialog.PageControl1->setCurrentIndex(1);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, EventLimitMs));
        // Switching rows reloads the controls for each record, which is where a rounded or
        // unmapped value could be written back.
        for (int row : {1, 0, 1}) dialog.cbDeviceList->setCurrentIndex(row);
        // Row 1 is the unmapped record, whose entry 0 of -1 names no row.
        EXPECT_EQ(dialog.cbStick1X->currentIndex(), -1);
        if (byButton) {
            dialog.btnClose->click();
        } else {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        }
        EXPECT_FALSE(dialog.isVisible());
        dialog_.reset();
    }
    EXPECT_EQ(SavedSettings(), before);
}

// A virtual joystick polled by the running timer, the dialog open and in front.
class LiveDeviceDialogTest : public DeviceDialogTest {
protected:
    void SetUp() override {
        DeviceDialogTest::SetUp();
        LoadSettings({});
        // Output goes to the recorder in all four modes, and this is set before the devices are
        // opened.
        for (int mode = 0; mode < 4; ++mode) GetEventImplForMode(mode)->SetSynthesizer(&recorder);
        ASSERT_TRUE(InitInputDevices());
        joystick = std::make_unique<platform::input::VirtualJoystick>();
        // The virtual joystick is created after InitInputDevices, and detection must then find
        // exactly that one device.
        ASSERT_EQ(DetectJoysticks(), 1);
        host.profile.NumberOfJoysticks = 1;
        SetEngineHost(&host);
        ResetActiveJoysticks();
    }
    void TearDown() override {
        // The timer stops first, so no tick posts to the dialog. The global is cleared before the
        // dialog is freed, and only if a test opened one.
        TimerTerminate();
        if (dialog_) DeviceConfigDialog = nullptr;
        dialog_.reset();
        SetEngineHost(nullptr);
        joystick.reset();
        DeinitInputDevices();
        for (int mode = 0; mode < 4; ++mode) GetEventImplForMode(mode)->SetSynthesizer(nullptr);
        DeviceDialogTest::TearDown();
    }
    TDeviceConfigDialog& OpenInFront() {
        TDeviceConfigDialog& dialog = Open();
        // The global is how the tick's posts, through TDialogHost, reach this dialog.
        DeviceConfigDialog = &dialog;
        dialog.PageControl1->setCurrentIndex(1);
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog, EventLimitMs));
        return dialog;
    }

    TDialogHost host;
    platform::output::RecordingSynthesizer recorder;
    std::unique_ptr<platform::input::VirtualJoystick> joystick;
};

TEST_F(LiveDeviceDialogTest, MovingAnAxisMovesItsMark) {
    TDeviceConfigDialog& dialog = OpenInFront();
    ASSERT_NE(dialog.SelectedDevice, nullptr);
    TimerInit();
    // The wait uses the screen, so each step passes only after the running timer has made the
    // dialog repaint.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShownMarkCentre(dialog.pbStick1) == QPoint(50, 50); },
                                EventLimitMs));
    // Axis 0 fully right and axis 1 fully up, which puts the mark near the box's top right corner.
    joystick->setAxis(0, 32767);
    joystick->setAxis(1, -32768);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto mark = ShownMarkCentre(dialog.pbStick1);
            return mark && mark->x() > 85 && mark->y() < 15;
        },
        EventLimitMs));
    joystick->setAxis(0, 0);
    joystick->setAxis(1, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShownMarkCentre(dialog.pbStick1) == QPoint(50, 50); },
                                EventLimitMs));
}

TEST_F(LiveDeviceDialogTest, TheDeadZoneTakesEffectOnTheNextTick) {
    TDeviceConfigDialog& dialog = OpenInFront();
    TDeviceConfig* device = dialog.SelectedDevice;
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->AnalogDeadZone, 1000);
    // A third of the way right: beyond a 10 % dead zone, within 40 %.
    joystick->setAxis(0, 11000);
    // Runs one tick by hand, under the same lock the timer takes, and reports whether
    // ButtonPressed[0][1] is set.
    const auto tick = [] {
        const std::lock_guard lock(csTimer);
        ++TickCount;
        ProcessJoysticks();
        return ButtonPressed[0][1].load() != 0;
    };
    EXPECT_TRUE(tick());
    // The bar writes the record at once, so the very next tick uses the new dead zone.
    dialog.tbAnalogDeadZone->setValue(40);
    EXPECT_EQ(device->AnalogDeadZone, 4000);
    EXPECT_FALSE(tick());
    dialog.tbAnalogDeadZone->setValue(5);
    EXPECT_TRUE(tick());
}

TEST_F(LiveDeviceDialogTest, OpeningAndClosingOnAConnectedDeviceChangesNoSetting) {
    TDeviceConfig* device = DeviceConfigManager->GetList().front();
    ASSERT_TRUE(device->Present);
    // Values the bar and the number list cannot show exactly: 1050 lies between the bar's steps,
    // and 31 is the last row.
    device->AnalogDeadZone = 1050;
    device->PreferredNumber = 31;
    const std::string before = SavedSettings();
    TDeviceConfigDialog& dialog = OpenInFront();
    TimerInit();
    EXPECT_EQ(dialog.SelectedDevice, device);
    EXPECT_EQ(dialog.tbAnalogDeadZone->value(), 10);
    joystick->setAxis(0, 20000);
    // This waits until a tick has filled the monitor, so the timer has run while the dialog was
    // open.
    EXPECT_TRUE(QTest::qWaitFor([&] { return device->AxisMonitor[0].load() != 0; }, EventLimitMs));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    TimerTerminate();
    DeviceConfigDialog = nullptr;
    dialog_.reset();
    // Detection runs again after closing, the way it would on a later start, before the file is
    // compared.
    ASSERT_EQ(DetectJoysticks(), 1);
    EXPECT_EQ(SavedSettings(), before);
}

}  // namespace
