/*
 * Runs one capture. The button reads a delay in seconds, starts a single-shot timer and minimises
 * the program's windows. When the timer fires, the window in front, its title and its executable
 * path are logged and stored in Captured, CapturedTitle and CapturedPath. The program's windows
 * are then restored and the dialog closes as accepted, so a caller reads the three fields after
 * exec returns.
 */
#include "AppCaptureDlg.h"

#include "FormFont.h"
#include "Utils/LogFile.h"
#include "Utils/Utils.h"
#include "WindowShowing.h"
#include "platform/desktop/DisplayQuery.h"
#include "platform/text/Text.h"
#include "ui_AppCaptureDlg.h"

#include <QApplication>
#include <QMessageBox>

#include <algorithm>
#include <limits>
#include <string>

namespace {

// A delay of 0 would capture this program's own window at once.
constexpr int kMinimumSeconds = 1;
// The largest delay whose milliseconds still fit an int once it is multiplied by 1000.
constexpr int kMaximumSeconds = std::numeric_limits<int>::max() / 1000;

std::wstring Wide(const QString& text) {
    return text.toStdWString();
}

}  // namespace

TAppCaptureDialog::TAppCaptureDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::TAppCaptureDialog>()) {
    ui_->setupUi(this);
    setFont(FormFont(QStringLiteral("Calibri"), 12));
    setFixedSize(size());
    editSeconds = ui_->editSeconds;
    btnCapture = ui_->btnCapture;
    btnCancel = ui_->btnCancel;
    Timer1.setSingleShot(true);
    ShowError = [this](const QString& text) {
        QMessageBox::critical(this, QStringLiteral("Error"), text);
    };
    connect(&Timer1, &QTimer::timeout, this, &TAppCaptureDialog::Timer1Timer);
    connect(btnCapture, &QPushButton::clicked, this, &TAppCaptureDialog::btnCaptureClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    if (owner != nullptr) move(owner->geometry().center() - rect().center());
}

TAppCaptureDialog::~TAppCaptureDialog() = default;

void TAppCaptureDialog::btnCaptureClick() {
    const std::optional<std::int32_t> seconds = platform::text::parseInt(editSeconds->text());
    if (!seconds) {
        ShowError(QStringLiteral("'%1' is not a valid integer value").arg(editSeconds->text()));
        return;
    }
    // Clamping keeps the product in range: "0" or "-5" becomes a 1-second wait (1000 ms), and "3"
    // becomes 3000 ms.
    Timer1.setInterval(std::clamp(*seconds, kMinimumSeconds, kMaximumSeconds) * 1000);
    Timer1.start();
    ApplicationWindows().Minimize();
}

void TAppCaptureDialog::Timer1Timer() {
    Timer1.stop();
    platform::desktop::DisplayQuery& display = platform::desktop::DisplayQuery::shared();
    const platform::desktop::WindowId window = display.foregroundWindow();
    // Window 0 means no window is in front and gives an empty title; the path is left as
    // GetWindowFileName gives it, empty when it cannot be read.
    const QString title = window != 0 ? display.windowTitle(window) : QString();
    QString path;
    GetWindowFileName(window, path);
    // Title and path are arguments, never part of the format.
    LogFile.InfoFW(L"Application info captured [HWND=%#08x, Text='%ls', Path='%ls']",
                   static_cast<unsigned>(window), Wide(title).c_str(), Wide(path).c_str());
    Captured = true;
    CapturedTitle = title;
    CapturedPath = path;
    // The beep tells the user, while the program is still minimised, that the capture has been
    // taken.
    QApplication::beep();
    ApplicationWindows().Restore();
    accept();
}
