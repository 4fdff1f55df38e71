#include "platform/files/AtomicFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

namespace platform::files {

namespace {

constexpr qsizetype RandomDigits = 8;
constexpr QByteArrayView TemporaryEnd = ".tmp";
// '.', the random digits and ".tmp" after the stem.
constexpr qsizetype TemporaryTail = 1 + RandomDigits + TemporaryEnd.size();
constexpr qsizetype DigestDigits = 8;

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

struct Place {
    QByteArray folder;  // with its closing '/', empty for the working folder
    QByteArray name;
};

Place placeOf(const QByteArray& target) {
    const qsizetype slash = target.lastIndexOf('/');
    return {target.left(slash + 1), target.mid(slash + 1)};
}

long nameLimit(const QByteArray& folder) {
    const long limit = ::pathconf(folder.isEmpty() ? "." : folder.constData(), _PC_NAME_MAX);
    return limit > 0 ? limit : NAME_MAX;
}

// What the temporaries of one target are named after: the target's name, or, where that would
// pass the folder's limit on names, as much of its start as fits (whole UTF-8 characters) with
// a digest of the whole name, so the temporaries stay recognisable and the target's own.
QByteArray temporaryStem(const QByteArray& name, long limit) {
    if (name.size() + TemporaryTail <= limit) return name;
    qsizetype keep = std::max<qsizetype>(limit - TemporaryTail - 1 - DigestDigits, 0);
    while (keep > 0 && (static_cast<unsigned char>(name.at(keep)) & 0xC0) == 0x80) --keep;
    const QByteArray digest =
        QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex().left(DigestDigits);
    return name.left(keep) + '~' + digest;
}

// Exactly what createTemporary names: the stem, '.', eight lowercase hex digits and ".tmp". A
// user's file that merely looks alike ("Hiscore.Dat.1.tmp") is not ours to remove.
bool isTemporaryOf(QByteArrayView entry, const QByteArray& stem) {
    if (entry.size() != stem.size() + TemporaryTail || !entry.startsWith(stem) ||
        !entry.endsWith(TemporaryEnd) || entry[stem.size()] != '.')
        return false;
    const QByteArrayView digits = entry.sliced(stem.size() + 1, RandomDigits);
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A regular file of this user under that name (a link, a folder, a device or another user's
// file is never taken).
bool isOwnRegularFile(int folder, const char* name, struct stat& st) {
    return ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
           st.st_uid == ::geteuid();
}

// A writer holds its temporary locked from creation to rename, so an unlocked one was left by a
// writer that died.
void removeStaleTemporaries(const Place& place, const QByteArray& stem) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(
        ::opendir(place.folder.isEmpty() ? "." : place.folder.constData()), ::closedir);
    if (!dir) return;
    const int folder = ::dirfd(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
        struct stat named {};
        if (!isTemporaryOf(entry->d_name, stem) || !isOwnRegularFile(folder, entry->d_name, named))
            continue;
        const int fd =
            ::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {};
        if (::fstat(fd, &held) == 0 && sameFile(held, named) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && isOwnRegularFile(folder, entry->d_name, named) &&
            sameFile(held, named))
            ::unlinkat(folder, entry->d_name, 0);
        ::close(fd);
    }
}

// Locks a new temporary and checks that a cleaner did not take its name before the lock. Where
// the file system has no locks, cleaners cannot lock either and take nothing.
bool claim(int fd, const QByteArray& name) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return false;
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(name.constData(), &named) == 0 &&
           sameFile(held, named);
}

// A new, locked file beside the target that no one else uses; -1 when none can be made.
int createTemporary(const QByteArray& stemPath, QByteArray& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stemPath + '.' +
               QByteArray::number(QRandomGenerator::global()->generate(), 16)
                   .rightJustified(RandomDigits, '0') +
               TemporaryEnd.toByteArray();
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return -1;
        if (fd < 0) continue;
        if (claim(fd, name)) return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// A file its owner may not write is read-only to us as well, even where the system would let
// this process write it (root): the owner meant it to stay as it is.
bool mayReplace(const QByteArray& target, const struct stat& old) {
    if (S_ISDIR(old.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0) return false;
    if ((old.st_mode & S_IWUSR) == 0) {
        errno = EACCES;
        return false;
    }
    return true;
}

void syncFolder(const Place& place) {
    const QByteArray folder = place.folder.isEmpty() ? QByteArray(".") : place.folder;
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Writes, syncs and renames while the temporary is still locked, so no cleaner can take it;
// once the data is synced, closing has nothing left to report.
bool replaceWith(const QByteArray& target, const QByteArray& stemPath, const struct stat* old,
                 const QByteArray& bytes) {
    QByteArray temporary;
    const int fd = createTemporary(stemPath, temporary);
    if (fd < 0) return false;
    // The replacement keeps the old file's permissions; a new file gets the umask's.
    if (old != nullptr) ::fchmod(fd, old->st_mode & 07777);
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0 &&
                         ::rename(temporary.constData(), target.constData()) == 0;
    const int failure = errno;
    if (!written) ::unlink(temporary.constData());
    ::close(fd);
    errno = failure;
    return written;
}

}  // namespace

bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    // A link stays a link: its target is what gets replaced.
    const QFileInfo info(path);
    const QByteArray target =
        QFile::encodeName(info.isSymLink() && info.exists() ? info.canonicalFilePath() : path);
    const Place place = placeOf(target);
    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    bool written = !exists || mayReplace(target, old);
    if (written) {
        const QByteArray stem = temporaryStem(place.name, nameLimit(place.folder));
        removeStaleTemporaries(place, stem);
        written = replaceWith(target, place.folder + stem, exists ? &old : nullptr, bytes);
    }
    if (written) {
        syncFolder(place);
    } else if (error != nullptr) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
    }
    return written;
}

}  // namespace platform::files
