#pragma once
// What the game tells the player in message boxes outside the play itself.

#include <QString>

class QWidget;

namespace tank {

// The standard buttons of every message box of the program speak Chinese, as the rest of its
// texts: "确定", "是", "否", "取消". Call once the application exists.
void InstallChineseButtons();

// A file of the game (settings, high scores, a saved game) could not be written, for the system's
// reason error: the text names the file as the game does and the reason in the game's own words
// (the system's words are for the log), and says that the file as it was is kept when there was
// one.
QString WriteFailureText(const QString& fileName, const QString& error, bool fileKept);
void ShowWriteFailure(QWidget* parent, const QString& fileName, const QString& error,
                      bool fileKept);

// The game reads its pictures from its working folder. When that folder does not hold them
// (the game was started from another folder), says so naming the folder, on stderr and in a box,
// and returns false: every window would stay blank.
bool GamePicturesFound();

}  // namespace tank
