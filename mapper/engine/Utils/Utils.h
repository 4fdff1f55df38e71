#pragma once
// Small shared services: display names of inputs and key codes, the colon-separated
// hexadecimal key lists of profiles, short float texts and the executable behind a window.

#include "platform/desktop/ForegroundQuery.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// Slot 0 to 87 (stick directions, axis halves, hat directions, stick diagonals, buttons);
// empty for any other slot.
QString GetButtonName(int slot);

// Ordinary keys by the current keyboard map (a US layout when no display is open), then the
// named keys, mouse clicks and cursor movements.
QString GetKeyName(std::int32_t code);

// Reads up to codes.size() hexadecimal tokens separated by ":"; a token that is no number, and
// every code beyond the tokens, keeps its value.
void ParseHexKeys(QStringView text, std::span<std::int32_t> codes);

// "%.3f" without trailing zeros and point: 2.5 -> "2.5", 10 -> "10", 0.0004 -> "0".
QString FloatToShortText(double value);

// Logs how executable paths are found (there is no optional path library on this system).
void InitializeDLL();

// The executable of the process that owns the window, at most maxChars characters; the
// desktop gives "_DESKTOP_". False with an empty path when it cannot be read.
bool GetWindowFileName(platform::desktop::WindowId window, QString& path, int maxChars = 2048);

// The questions about the window in front that ticks ask: the display's, unless another query
// was installed (nullptr goes back to the display's).
void SetForegroundQuery(platform::desktop::ForegroundQuery* query);
platform::desktop::ForegroundQuery& GetForegroundQuery();

// A user's file (a profile, the settings file) that could not be written. Its writer logs every
// failure; the user is told of it once, until the file is written again. Any thread may report:
// the notifier, called on the reporting thread, has the main thread take and show the failures.
struct TWriteFailure {
    QString Path;
    QString Why;
};
void ReportWriteFailure(const QString& path, const QString& why);
void ReportWriteSuccess(const QString& path);
std::vector<TWriteFailure> TakeWriteFailures();
void SetWriteFailureNotifier(std::function<void()> notifier);
// "Cannot create file "<path>". <why>", a line for each.
QString WriteFailureText(const std::vector<TWriteFailure>& failures);
