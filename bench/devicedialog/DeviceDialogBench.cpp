// How fast the device dialog's stick display follows a controller, and what that costs the
// timer thread: a virtual joystick's X axis is swung back and forth while the running timer
// polls it and the dialog, open and in front, repaints on the tick's requests.
// Run under an X display: tools/with-x.sh build/bench/devicedialog/devicedialog_bench
#include "AppInfo.h"
#include "ConfigFile.h"
#include "DeviceConfigDlg.h"
#include "Deviceconfigmanager.h"
#include "Engine.h"
#include "JoystickDI.h"
#include "Timer.h"
#include "platform/input/VirtualDevices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Host that times each repaint post from the timer thread, adding it to a count and a total in
// nanoseconds and raising the worst time.
class TBenchHost final : public TEngineHost {
public:
    TConfigFile* CurrentProfile() override { return &profile; }
    void LoadConfigFile(const QString&) override {}
    void OnTargetWindowChanged(const QString&, const QString&) override {}
    void PostToMainWindow(std::uint32_t) override {}
    void PostToDeviceDialog(std::uint32_t message) override {
        const auto start = std::chrono::steady_clock::now();
        PostToDeviceConfigDialog(message);
        const auto spent = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count();
        posts.fetch_add(1);
        postNs.fetch_add(spent);
        std::int64_t worst = worstPostNs.load();
        // A failed exchange reloads worst with the stored value, so the loop ends once the stored
        // maximum is at least spent and no larger value from a concurrent call is lost.
        while (spent > worst && !worstPostNs.compare_exchange_weak(worst, spent)) {
        }
    }

    TConfigFile profile;
    std::atomic<std::int64_t> posts{0};
    std::atomic<std::int64_t> postNs{0};
    std::atomic<std::int64_t> worstPostNs{0};
};

// Largest wake-up lateness the timer probe reported, in ns, raised with the same compare-exchange
// loop.
std::atomic<std::int64_t> WorstLateNs{0};

void NoteLateness(std::int64_t lateNs) {
    std::int64_t worst = WorstLateNs.load();
    while (lateNs > worst && !WorstLateNs.compare_exchange_weak(worst, lateNs)) {
    }
}

// Paint times of the stick display and the mark position each paint showed.
class TPaintWatch : public QObject {
public:
    explicit TPaintWatch(TDeviceConfigDialog& dialog) : Dialog(dialog) {
        // Only the first stick display's paints are watched.
        dialog.pbStick1->installEventFilter(this);
        clock.start();
    }
    bool eventFilter(QObject*, QEvent* event) override {
        // Paints before a device is selected are ignored. Axis 0 of the monitored values is the
        // position this paint draws.
        if (event->type() == QEvent::Paint && Dialog.SelectedDevice != nullptr) {
            shown = Dialog.SelectedDevice->AxisMonitor[0].load();
            lastPaintMs = clock.nsecsElapsed() / 1e6;
            ++paints;
            if (shown == awaited) loop.quit();
        }
        // Returning false lets every paint still reach the widget.
        return false;
    }

    TDeviceConfigDialog& Dialog;
    QElapsedTimer clock;
    int shown = 0;
    double lastPaintMs = 0;
    int paints = 0;
    int awaited = 0;
    // Runs until a paint shows the awaited position, so the time is the paint's own.
    QEventLoop loop;
};

// Nearest rank on a sorted copy. With 200 latencies, p = 0.95 gives index 190, and p = 1.0 is
// clamped to index 199, the maximum. It is called only with a non-empty vector.
double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    TApplicationInfo info(dir.path() + QStringLiteral("/Marvokin"), {});
    AppInfo = &info;
    info.LoadIniFile();
    if (!InitInputDevices()) {
        std::puts("no controller subsystem");
        return 1;
    }
    platform::input::VirtualJoystick joystick;
    // Exactly one controller must be found, the virtual one just created, so any other attached
    // controller also fails here.
    if (DetectJoysticks() != 1) {
        std::puts("virtual joystick not detected");
        return 1;
    }
    TBenchHost host;
    // The profile has to list one joystick before ResetActiveJoysticks takes it up.
    host.profile.NumberOfJoysticks = 1;
    SetEngineHost(&host);
    ResetActiveJoysticks();
    SetTimerProbe(NoteLateness);

    int result = 0;
    {
        TDeviceConfigDialog dialog(nullptr);
        // Posted messages reach the dialog through this global. It is cleared only after the timer
        // has stopped.
        DeviceConfigDialog = &dialog;
        dialog.PageControl1->setCurrentIndex(1);
        dialog.show();
        dialog.activateWindow();
        if (!QTest::qWaitForWindowActive(&dialog)) {
            std::puts("dialog never became active");
            result = 1;
        }
        TPaintWatch watch(dialog);
        TimerInit();
        constexpr int kMoves = 200;
        std::vector<double> latencies;
        for (int move = 0; move < kMoves && result == 0; ++move) {
            // Even moves go full right and expect 50, odd moves go full left and expect -50, so
            // every move changes the mark and needs a repaint.
            const bool right = move % 2 == 0;
            const int expected = right ? 50 : -50;
            const double start = watch.clock.nsecsElapsed() / 1e6;
            watch.awaited = expected;
            // A 2 s single shot quits the same loop, so a paint that never comes ends the run as a
            // failure instead of hanging.
            QTimer limit;
            limit.setSingleShot(true);
            QObject::connect(&limit, &QTimer::timeout, &watch.loop, &QEventLoop::quit);
            limit.start(2000);
            joystick.setAxis(0, right ? 32767 : -32768);
            watch.loop.exec();
            if (watch.shown != expected) {
                std::printf("move %d never showed\n", move);
                result = 1;
                break;
            }
            // Measured from just before setAxis to the paint that first showed the awaited
            // position.
            latencies.push_back(watch.lastPaintMs - start);
        }
        // The timer stops before the global is cleared, so no tick posts to a dialog that is going
        // away.
        TimerTerminate();
        DeviceConfigDialog = nullptr;
        if (!latencies.empty()) {
            // The period is 16 ms shifted right by the speed mode clamped to 0..4, so mode 0 gives
            // 16 ms and mode 4 gives 1 ms.
            std::printf("timer period: %d ms (speed mode %d), %d axis swings, %d repaints\n",
                        16 >> std::clamp(info.TurboMode, 0, 4), info.TurboMode, kMoves,
                        watch.paints);
            std::printf("axis move to repainted mark: median %.1f ms, 95th %.1f ms, max %.1f ms\n",
                        Percentile(latencies, 0.5), Percentile(latencies, 0.95),
                        Percentile(latencies, 1.0));
            // With no posts the mean is printed as 0 rather than dividing by zero.
            std::printf("timer thread, repaint request: %.2f us mean, %.2f us worst (%lld posts)\n",
                        host.posts ? host.postNs / 1e3 / host.posts : 0.0, host.worstPostNs / 1e3,
                        static_cast<long long>(host.posts.load()));
            std::printf("timer thread, worst wake-up lateness: %.2f ms\n", WorstLateNs / 1e6);
        }
    }
    // Teardown runs in the reverse order of setup: probe, host, devices, then settings.
    SetTimerProbe(nullptr);
    SetEngineHost(nullptr);
    DeinitInputDevices();
    AppInfo = nullptr;
    return result;
}
