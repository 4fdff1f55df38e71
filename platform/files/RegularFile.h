#pragma once
// Reading files from folders that anyone may have put things in (profiles, settings, the game's
// data and saves).

#include <QByteArray>
#include <QFile>
#include <QString>

namespace platform::files {

// Opens path for reading when it is a regular file. A pipe or device in its place would make the
// reader wait for a writer or read without end, and a folder holds nothing to read: those count
// as missing.
bool openRegularFile(QFile& file, const QString& path);

// A whole small file, read only when it is a regular file of at most the limit's size.
struct FileContent {
    enum class ReadResult { Read, Missing, NotAFile, TooLarge, Failed };
    ReadResult result = ReadResult::Missing;
    QByteArray bytes;  // empty unless Read
    QString error;     // the system's text when Failed
};

// Nothing of a larger file is read, also of one that grows past the limit while it is read.
FileContent readRegularFile(const QString& path, qint64 maxBytes);

// Why a file with this result was not read, in the words of the system's error texts ("The file is
// larger than 4 MB"); empty for a file that was read, is missing or failed.
QString refusalReason(FileContent::ReadResult result, qint64 maxBytes);

// Why a save whose bytes would pass maxBytes is refused.
QString pastReadLimitReason(qint64 maxBytes);

// A program never writes a file it would refuse to read: false, with why in error when given, for
// more bytes than the reader's limit.
bool fitsReadLimit(const QByteArray& bytes, qint64 maxBytes, QString* error = nullptr);

}  // namespace platform::files
