#include "Utils/LogFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwchar>

TLogFile LogFile;

namespace {

// Room for the text of a line: the buffer less its terminating zero and the line break.
constexpr std::size_t kLineRoom = TLogFile::LineBufferSize - 1 - 2;

std::string TimeStamp() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char text[48];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(now.tv_nsec / 1000000));
    return text;
}

// Cuts UTF-8 text to at most max bytes without splitting a character.
std::string_view CutText(std::string_view text, std::size_t max) {
    if (text.size() <= max) return text;
    std::size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// Text of other programs reaches the log (profile names by message, window titles, paths): a
// control character or line break shows as an escape, so it cannot start a forged line.
std::string EscapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = [&](std::size_t k) {
            return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
        };
        char escape[8];
        if (byte == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) {
            // C1 controls, NEL (U+0085) among them.
            std::snprintf(escape, sizeof escape, "\\u%04x", next(1));
            out += escape;
            i += 1;
        } else if (byte == 0xE2 && next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9)) {
            // The line and paragraph separators.
            std::snprintf(escape, sizeof escape, "\\u%04x", 0x2000 + next(2) - 0x80);
            out += escape;
            i += 2;
        } else if (byte >= 0x20 && byte != 0x7F) {
            out += text[i];
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\t') {
            out += "\\t";
        } else {
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            out += escape;
        }
    }
    return out;
}

std::string FormatV(const char* format, va_list args) {
    char buffer[TLogFile::LineBufferSize];
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (length < 0) return {};
    return std::string(CutText(buffer, sizeof buffer - 1));
}

std::string FormatWideV(const wchar_t* format, va_list args) {
    wchar_t buffer[TLogFile::LineBufferSize];
    buffer[0] = L'\0';
    std::vswprintf(buffer, TLogFile::LineBufferSize, format, args);
    // A result that did not fit is still the text that did.
    buffer[TLogFile::LineBufferSize - 1] = L'\0';
    return QString::fromWCharArray(buffer).toStdString();
}

}  // namespace

TLogFile::~TLogFile() {
    if (!IsOpen()) return;
    Info("Utils\\LogFile", 20, "~TLogFile::TLogFile", "Application terminated");
    ::close(fd_);
    fd_ = -1;  // later writes from other objects' destructors go nowhere
}

TLogFile::OpenResult TLogFile::Open(const QString& path) {
    if (IsOpen()) ::close(fd_);
    fd_ = -1;
    // Not truncated on opening: only a plain file of its own is emptied, never what a link
    // (symbolic or hard) or a pipe put in its place leads to.
    const QByteArray name = QFile::encodeName(path);
    const int fd =
        ::open(name.constData(),
               O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    struct stat st {};
    if (fd < 0) {
        const bool taken = ::lstat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode);
        return taken ? OpenResult::Refused : OpenResult::NotCreated;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        ::close(fd);
        return OpenResult::Refused;
    }
    if (::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return OpenResult::NotCreated;
    }
    fd_ = fd;
    return OpenResult::Opened;
}

void TLogFile::Error(const char* source, int line, const char*, std::string_view message) {
    WriteLine("Error", message, source, line);
}

void TLogFile::Info(const char* source, int line, const char*, std::string_view message) {
    WriteLine("Info", message, source, line);
}

void TLogFile::Debug(const char* source, int line, const char*, std::string_view message) {
    if (DebugEnabled.load(std::memory_order_relaxed)) WriteLine("Debug", message, source, line);
}

void TLogFile::InfoW(const QString& message) {
    WriteLine("Info", message.toStdString(), nullptr, 0);
}

void TLogFile::InfoF(const char* format, ...) {
    if (!IsOpen()) return;
    va_list args;
    va_start(args, format);
    const std::string message = FormatV(format, args);
    va_end(args);
    WriteLine("Info", message, nullptr, 0);
}

void TLogFile::DebugF(const char* format, ...) {
    if (!DebugEnabled.load(std::memory_order_relaxed) || !IsOpen()) return;
    va_list args;
    va_start(args, format);
    const std::string message = FormatV(format, args);
    va_end(args);
    WriteLine("Debug", message, nullptr, 0);
}

void TLogFile::InfoFW(const wchar_t* format, ...) {
    if (!IsOpen()) return;
    va_list args;
    va_start(args, format);
    const std::string message = FormatWideV(format, args);
    va_end(args);
    WriteLine("Info", message, nullptr, 0);
}

void TLogFile::DebugFW(const wchar_t* format, ...) {
    if (!DebugEnabled.load(std::memory_order_relaxed) || !IsOpen()) return;
    va_list args;
    va_start(args, format);
    const std::string message = FormatWideV(format, args);
    va_end(args);
    WriteLine("Debug", message, nullptr, 0);
}

void TLogFile::WriteLine(std::string_view level, std::string_view message, const char* source,
                         int line) const {
    if (!IsOpen()) return;
    std::string head = TimeStamp();
    head += ' ';
    head += level;
    head.append(5 - std::min<std::size_t>(level.size(), 5), ' ');
    head += "  ";
    std::string tail;
    if (source != nullptr) {
        tail = " (";
        tail += source;
        tail += '#';
        tail += std::to_string(line);
        tail += ')';
    }
    const std::size_t fixed = head.size() + tail.size();
    std::string text = head;
    text += CutText(EscapeControls(message), fixed < kLineRoom ? kLineRoom - fixed : 0);
    text += tail;
    // The break always ends the line, however long its parts, so the next line starts clean.
    text.resize(CutText(text, kLineRoom).size());
    text += "\r\n";
    [[maybe_unused]] const ssize_t written = ::write(fd_, text.data(), text.size());
}

std::string GetLastErrorText() {
    const int error = errno;
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer);
}
