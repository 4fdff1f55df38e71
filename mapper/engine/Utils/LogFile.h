#pragma once
// The program's one log, "Marvokin.log" in the configuration folder. Both threads write to it
// without a lock: every line is one write() on a file opened for appending, so lines never mix.

#include <QString>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

class TLogFile {
public:
    // The longest line written, its line break included; a longer message is cut to fit.
    static constexpr std::size_t LineBufferSize = 1024;

    // "Debug" lines are written only while set. Read on every tick, so it is cheap to test.
    std::atomic<bool> DebugEnabled{false};

    TLogFile() = default;
    ~TLogFile();
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;

    enum class OpenResult { Opened, NotCreated, Refused };
    // Creates the file anew (an existing log is emptied). On failure there is no log and every
    // later write does nothing; Refused: a link or something other than a plain file stands in
    // its place and is left as it is.
    OpenResult Open(const QString& path);
    bool IsOpen() const { return fd_ >= 0; }

    // Located lines: "<time> <level>  <message> (<source>#<line>)". The function name is taken
    // for the caller's benefit but not written.
    void Error(const char* source, int line, const char* function, std::string_view message);
    void Info(const char* source, int line, const char* function, std::string_view message);
    void Debug(const char* source, int line, const char* function, std::string_view message);

    // Plain lines: "<time> <level>  <message>".
    void InfoW(const QString& message);
    void InfoF(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Formats nothing while Debug lines are off.
    void DebugF(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Wide formatting follows the C library: wide string arguments are "%ls".
    void InfoFW(const wchar_t* format, ...);
    void DebugFW(const wchar_t* format, ...);

private:
    void WriteLine(std::string_view level, std::string_view message, const char* source,
                   int line) const;

    int fd_ = -1;
};

// The system's message text for the calling thread's last error (errno).
std::string GetLastErrorText();

extern TLogFile LogFile;

// A Debug line whose arguments are neither evaluated nor formatted while Debug lines are off:
// on the timer's path the call then costs one test of the flag.
#define LOG_DEBUGF(...)                                             \
    do {                                                            \
        if (LogFile.DebugEnabled.load(std::memory_order_relaxed)) { \
            LogFile.DebugF(__VA_ARGS__);                            \
        }                                                           \
    } while (false)
