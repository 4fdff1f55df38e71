#pragma once
// A write cut short, as a crash or a full disk leaves it: the write runs in a child process whose
// files may grow to a few bytes only.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace testsupport {

// What a write past the limit does: fail (a full disk) or end the process (a crash).
enum class TPastTheLimit { WritesFail, ProcessEnds };

// Runs write in a child process in which no file grows beyond limit bytes; returns once the
// child has ended.
inline void RunWithFileSizeLimit(const std::function<void()>& write, rlim_t limit,
                                 TPastTheLimit past = TPastTheLimit::WritesFail) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, past == TPastTheLimit::WritesFail ? SIG_IGN : SIG_DFL);
        const rlimit cut{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &cut);
        write();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(WIFSIGNALED(status), past == TPastTheLimit::ProcessEnds) << status;
}

// While it lives, no file of this process grows beyond limit bytes: writes past it fail (a full
// disk as the program sees it), and the process goes on.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit cut{limit, before_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &cut);
    }
    ~TFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signal_);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit before_{};
    void (*signal_)(int) = SIG_DFL;
};

}  // namespace testsupport
