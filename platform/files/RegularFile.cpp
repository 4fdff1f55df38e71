#include "platform/files/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {

namespace {

using ReadResult = FileContent::ReadResult;

// The open file and its size, or why there is none.
ReadResult openRegular(QFile& file, const QString& path, qint64& size, QString* error) {
    // Without O_NONBLOCK opening a pipe blocks until some writer opens it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int why = errno;
        if (why == ENOENT || why == ENOTDIR) return ReadResult::Missing;
        if (error != nullptr) *error = QString::fromLocal8Bit(std::strerror(why));
        return ReadResult::Failed;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return ReadResult::NotAFile;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error != nullptr) *error = file.errorString();
        return ReadResult::Failed;
    }
    size = info.st_size;
    return ReadResult::Read;
}

}  // namespace

bool openRegularFile(QFile& file, const QString& path) {
    qint64 size = 0;
    return openRegular(file, path, size, nullptr) == ReadResult::Read;
}

FileContent readRegularFile(const QString& path, qint64 maxBytes) {
    FileContent content;
    QFile file;
    qint64 size = 0;
    content.result = openRegular(file, path, size, &content.error);
    if (content.result != ReadResult::Read) return content;
    if (size > maxBytes) {
        content.result = ReadResult::TooLarge;
        return content;
    }
    // As much as the size said and a byte: a buffer of the whole limit for every small file cost
    // more than reading it. Only a file that grew since its size was taken has more: it is read
    // on in small pieces, up to one byte past the limit.
    content.bytes = file.read(size + 1);
    while (content.bytes.size() > size && content.bytes.size() <= maxBytes) {
        const QByteArray more =
            file.read(std::min<qint64>(64 * 1024, maxBytes + 1 - content.bytes.size()));
        if (more.isEmpty()) break;
        content.bytes += more;
    }
    if (content.bytes.size() > maxBytes) {
        content.result = ReadResult::TooLarge;
        content.bytes.clear();
    } else if (file.error() != QFileDevice::NoError) {
        content.result = ReadResult::Failed;
        content.error = file.errorString();
        content.bytes.clear();
    }
    return content;
}

QString refusalReason(FileContent::ReadResult result, qint64 maxBytes) {
    if (result == ReadResult::NotAFile) return QStringLiteral("It is not a file");
    if (result != ReadResult::TooLarge) return {};
    return QStringLiteral("The file is larger than %1 MB").arg(maxBytes / (1024 * 1024));
}

QString pastReadLimitReason(qint64 maxBytes) {
    return QStringLiteral("The file would be larger than %1 MB").arg(maxBytes / (1024 * 1024));
}

bool fitsReadLimit(const QByteArray& bytes, qint64 maxBytes, QString* error) {
    if (bytes.size() <= maxBytes) return true;
    if (error != nullptr) *error = pastReadLimitReason(maxBytes);
    return false;
}

}  // namespace platform::files
