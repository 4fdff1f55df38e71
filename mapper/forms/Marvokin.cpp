// The program entry: settings and single instance first, then the output back-ends, the main
// window and the message loop.

#include "AppInfo.h"
#include "AssignDlg.h"
#include "CommandLine.h"
#include "Eventimpl.h"
#include "ImageFrm.h"
#include "Main.h"
#include "Utils/LogFile.h"
#include "WindowMessages.h"

#include <QApplication>
#include <QMessageBox>
#include <QSessionManager>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace {

// The scan-code back-end opens /dev/uinput only when a profile first uses it.
class TLazyUinputSynthesizer : public platform::output::Synthesizer {
public:
    void key(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) override {
        Get().key(vk, scan, flags);
    }
    void mouse(std::uint32_t flags, int dx, int dy, int data) override {
        Get().mouse(flags, dx, dy, data);
    }
    void keyMessage(platform::output::WindowId window, std::uint32_t message, std::uint32_t wParam,
                    std::uint32_t lParam) override {
        Get().keyMessage(window, message, wParam, lParam);
    }
    void flush() override {
        if (Real) Real->flush();
    }

private:
    platform::output::Synthesizer& Get() {
        std::call_once(Created, [this] {
            Real = platform::output::createUinputSynthesizer();
            if (Real->fellBack()) {
                LogFile.InfoW(QStringLiteral(
                    "Cannot open /dev/uinput: scan-code input is sent through XTest"));
            }
        });
        return *Real;
    }

    std::once_flag Created;
    std::unique_ptr<platform::output::UinputSynthesizer> Real;
};

// SIGTERM, SIGHUP, Ctrl+C and SIGQUIT end the session like the desktop does: keys released,
// settings and profile saved, the socket removed. The handler only writes a byte, the loop does
// the rest.
int SignalPipe[2] = {-1, -1};

void OnEndSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[1], &byte, 1);
}

void WatchEndOfSession(QApplication& app) {
    if (::pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        while (::read(SignalPipe[0], &byte, 1) > 0) {
        }
        if (MainForm) MainForm->Dispatch({WM_QUERYENDSESSION, 0, 0, {}});
    });
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaction(signal, &action, nullptr);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [](QSessionManager&) {
        if (MainForm) MainForm->Dispatch({WM_QUERYENDSESSION, 0, 0, {}});
    });
}

// The usage or the version on standard output, a refusal on standard error; the exit status.
int Answer(const TCommandLine& command) {
    const QByteArray text = command.Text.toLocal8Bit();
    std::FILE* const stream = command.Action == TCommandLine::Print ? stdout : stderr;
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stream);
    return command.Action == TCommandLine::Print ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace

int main(int argc, char* argv[]) {
    // The usage, the version and a refusal need no display: without one, the application object
    // would end the program before the line is read.
    QStringList raw;
    for (int i = 0; i < argc; ++i) raw << QString::fromLocal8Bit(argv[i]);
    if (const TCommandLine early = ParseCommandLine(WithoutToolkitOptions(raw));
        early.Action != TCommandLine::Run) {
        return Answer(early);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marvokin"));
    QApplication::setQuitOnLastWindowClosed(false);

    // What the application object has left of the line is the program's.
    const TCommandLine command = ParseCommandLine(QApplication::arguments());
    if (command.Action != TCommandLine::Run) return Answer(command);
    auto info =
        std::make_unique<TApplicationInfo>(QApplication::applicationFilePath(), command.Profile);
    AppInfo = info.get();
    AppInfo->MessageBox = [](const QString& text, const QString& caption) {
        QMessageBox::critical(nullptr, caption, text);
    };
    if (AppInfo->LoadIniFile() != 0) {
        AppInfo = nullptr;
        return 0;
    }

    const std::unique_ptr<platform::output::Synthesizer> xtest =
        platform::output::createXTestSynthesizer();
    const std::unique_ptr<platform::output::Synthesizer> sendEvent =
        platform::output::createSendEventSynthesizer();
    TLazyUinputSynthesizer uinput;
    GetSendEventEventImpl()->SetSynthesizer(xtest.get());
    GetSendInputVKEventImpl()->SetSynthesizer(xtest.get());
    GetSendInputSCEventImpl()->SetSynthesizer(&uinput);
    GetSendMessageEventImpl()->SetSynthesizer(sendEvent.get());

    WatchEndOfSession(app);
    int result = 0;
    {
        TMainForm form;
        TImageForm imageForm;
        ImageForm = &imageForm;
        TAssignDialog assignDialog(&form);
        AssignDialog = &assignDialog;
        if (AppInfo->StartIconified) {
            LogFile.Info("Marvokin", __LINE__, "wWinMain", "Starting in a minimized mode");
            // To the tray without ever showing, or minimised to the taskbar.
            form.MinimizeApplication();
        } else {
            form.show();
        }
        result = QApplication::exec();
        ImageForm = nullptr;
        AssignDialog = nullptr;
    }
    AppInfo = nullptr;
    return result;
}
