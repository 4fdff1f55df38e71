#include "platform/desktop/SingleInstance.h"

#include <QFile>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::desktop {

namespace {

QString errnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A folder is private when it is a real folder of ours that nobody else may enter.
bool isPrivateFolder(const QByteArray& path, QString* why) {
    struct stat st {};
    if (lstat(path.constData(), &st) != 0) {
        if (why) *why = errnoText();
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        if (why)
            *why = QStringLiteral("%1 is not a private folder of this user")
                       .arg(QFile::decodeName(path));
        return false;
    }
    return true;
}

QByteArray userName() {
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name) {
        return pw->pw_name;
    }
    return QByteArray::number(geteuid());
}

}  // namespace

QString instanceFolder(const QString& programName, QString* errorText) {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime, nullptr)) return QFile::decodeName(runtime);

    // A name that could leave /tmp is refused rather than followed.
    if (programName.isEmpty() || programName.contains(u'/') || programName.startsWith(u'.')) {
        if (errorText) *errorText = QStringLiteral("unusable program name");
        return {};
    }
    const QByteArray fallback = "/tmp/" + QFile::encodeName(programName) + '-' + userName();
    if (mkdir(fallback.constData(), 0700) != 0 && errno != EEXIST) {
        if (errorText) *errorText = errnoText();
        return {};
    }
    // A folder made earlier with a looser mode is tightened; one of another user is refused.
    struct stat st {};
    if (lstat(fallback.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
        (st.st_mode & 077) != 0) {
        chmod(fallback.constData(), 0700);
    }
    if (!isPrivateFolder(fallback, errorText)) return {};
    return QFile::decodeName(fallback);
}

InstanceLock::InstanceLock(const QString& folder, const QString& name) {
    const QByteArray path = QFile::encodeName(folder + u'/' + name);
    fd_ = open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        errorText_ = errnoText();
        return;
    }
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        state_ = State::Acquired;
        return;
    }
    state_ = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Failed;
    errorText_ = errnoText();
    close(fd_);
    fd_ = -1;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) close(fd_);
}

}  // namespace platform::desktop
