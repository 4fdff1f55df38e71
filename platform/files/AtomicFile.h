#pragma once
// Files that the programs rewrite whole (settings, profiles, high scores, saved games) are
// replaced in one step, so that a crash or a full disk in the middle of a write leaves the old
// file as it was.

#include <QByteArray>
#include <QString>

namespace platform::files {

// Writes the bytes to a temporary file in the same folder, syncs it and renames it over path (a
// link is followed: the file it names is replaced). A file that its owner may not write, or that
// this process may not, is read-only and left as it is (EACCES). Temporaries of path that a
// writer which died left behind are removed first. False when any step fails; the old file is
// then untouched, no temporary file remains and error, when given, receives the system's text
// for the failure.
bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

}  // namespace platform::files
