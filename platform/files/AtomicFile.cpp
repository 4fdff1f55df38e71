#include "platform/files/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::files {

namespace {

// Every byte or false: a short write (a full disk, a file-size limit) is a failure too.
bool writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<std::size_t>(left));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = ENOSPC;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// A new file beside target that no one else uses; -1 when none can be made.
int createTemporary(const QByteArray& target, QByteArray& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name =
            target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".tmp";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void syncFolder(const QByteArray& target) {
    const int slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : target.left(std::max(slash, 1));
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    // A link stays a link: its target is what gets replaced.
    const QFileInfo info(path);
    const QByteArray target =
        QFile::encodeName(info.isSymLink() && info.exists() ? info.canonicalFilePath() : path);
    QByteArray temporary;
    const int fd = createTemporary(target, temporary);
    bool written = fd >= 0;
    if (written) {
        struct stat old {};
        // The replacement keeps the old file's permissions; a new file gets the umask's.
        if (::stat(target.constData(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
        written = writeAll(fd, bytes) && ::fsync(fd) == 0;
        const int savedErrno = errno;
        written = ::close(fd) == 0 && written;
        if (!written) errno = savedErrno;
        written = written && ::rename(temporary.constData(), target.constData()) == 0;
        if (!written) {
            const int failure = errno;
            ::unlink(temporary.constData());
            errno = failure;
        }
    }
    if (written) {
        syncFolder(target);
    } else if (error != nullptr) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
    }
    return written;
}

}  // namespace platform::files
