#include "platform/desktop/SingleInstance.h"

#include <QDir>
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

// $XDG_CACHE_HOME, else ~/.cache: inside the user's home, where no one else can make names.
QByteArray cacheFolder() {
    const QByteArray xdg = qgetenv("XDG_CACHE_HOME");
    if (xdg.startsWith('/')) return xdg;
    return QFile::encodeName(QDir::homePath()) + "/.cache";
}

// Makes the folder with mode 0700 unless it exists; true when it is then a private folder of
// this user.
bool ownPrivateFolder(const QByteArray& path, QString* why) {
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        if (why) *why = errnoText();
        return false;
    }
    // A folder made earlier with a looser mode is tightened; one of another user is refused.
    struct stat st {};
    if (lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
        (st.st_mode & 077) != 0) {
        chmod(path.constData(), 0700);
    }
    return isPrivateFolder(path, why);
}

}  // namespace

QString instanceFolder(const QString& programName, QString* errorText, QString* passedOver) {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime, nullptr)) return QFile::decodeName(runtime);

    // A name that could leave the folder is refused rather than followed.
    if (programName.isEmpty() || programName.contains(u'/') || programName.startsWith(u'.')) {
        if (errorText) *errorText = QStringLiteral("unusable program name");
        return {};
    }
    const QByteArray name = QFile::encodeName(programName);
    const QByteArray shared = "/tmp/" + name + '-' + userName();
    QString refused;
    if (ownPrivateFolder(shared, &refused)) return QFile::decodeName(shared);
    // Anyone can make that name in /tmp first; without lock and channel two instances would
    // run side by side.
    if (passedOver) *passedOver = refused;
    const QByteArray cache = cacheFolder();
    QDir().mkpath(QFile::decodeName(cache));
    const QByteArray own = cache + '/' + name + "-runtime";
    if (ownPrivateFolder(own, errorText)) return QFile::decodeName(own);
    return {};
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
