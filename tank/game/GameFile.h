#pragma once
// Reading the game's data files (saves, stages, high scores, pictures, sounds) from folders that
// anyone may have put things in.

#include <QFile>
#include <QString>

namespace tank {

// Opens path for reading when it is a regular file. A pipe or device in its place would make the
// game wait for a writer or read without end, and a folder holds nothing to read: those count as
// missing.
bool OpenGameFile(QFile& file, const QString& path);

}  // namespace tank
