#include "platform/files/RegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {

namespace {

using Status = FileContent::Status;

// The open file and its size, or why there is none.
Status openRegular(QFile& file, const QString& path, qint64& size, QString* error) {
    // Without O_NONBLOCK opening a pipe blocks until some writer opens it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int why = errno;
        if (why == ENOENT || why == ENOTDIR) return Status::Missing;
        if (error != nullptr) *error = QString::fromLocal8Bit(std::strerror(why));
        return Status::Failed;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Status::NotAFile;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error != nullptr) *error = file.errorString();
        return Status::Failed;
    }
    size = info.st_size;
    return Status::Read;
}

}  // namespace

bool openRegularFile(QFile& file, const QString& path) {
    qint64 size = 0;
    return openRegular(file, path, size, nullptr) == Status::Read;
}

FileContent readRegularFile(const QString& path, qint64 maxBytes) {
    FileContent content;
    QFile file;
    qint64 size = 0;
    content.status = openRegular(file, path, size, &content.error);
    if (content.status != Status::Read) return content;
    if (size > maxBytes) {
        content.status = Status::TooLarge;
        return content;
    }
    content.bytes = file.read(maxBytes + 1);
    if (content.bytes.size() > maxBytes) {
        content.status = Status::TooLarge;
        content.bytes.clear();
    } else if (file.error() != QFileDevice::NoError) {
        content.status = Status::Failed;
        content.error = file.errorString();
        content.bytes.clear();
    }
    return content;
}

}  // namespace platform::files
