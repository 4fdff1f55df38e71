#pragma once
// One running instance per user: a lock file held with flock for the life of the process, in a
// folder that only this user can enter.

#include <QString>

namespace platform::desktop {

// $XDG_RUNTIME_DIR when it is a private folder of this user, else /tmp/<programName>-<user>,
// made with mode 0700; when someone else holds that name, <cache>/<programName>-runtime in the
// user's cache folder ($XDG_CACHE_HOME or ~/.cache), and passedOver tells why /tmp was not used.
// Empty when none can be had safely (errorText tells why).
QString instanceFolder(const QString& programName, QString* errorText = nullptr,
                       QString* passedOver = nullptr);

class InstanceLock {
public:
    enum class State { Acquired, HeldElsewhere, Failed };

    // Takes the lock file folder/name without waiting.
    InstanceLock(const QString& folder, const QString& name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return state_; }
    const QString& errorText() const { return errorText_; }

private:
    int fd_ = -1;
    State state_ = State::Failed;
    QString errorText_;
};

}  // namespace platform::desktop
