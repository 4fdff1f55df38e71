#pragma once
// Reading files from folders that anyone may have put things in (profiles, settings, the game's
// data and saves).

#include <QFile>
#include <QString>

namespace platform::files {

// Opens path for reading when it is a regular file. A pipe or device in its place would make the
// reader wait for a writer or read without end, and a folder holds nothing to read: those count
// as missing.
bool openRegularFile(QFile& file, const QString& path);

}  // namespace platform::files
