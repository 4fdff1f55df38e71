#pragma once
// What the game tells the player in message boxes outside the play itself.

#include <QString>

class QWidget;

namespace tank {

// A file of the game (settings, high scores, a saved game) could not be written: the box names
// the file and the reason, and says that the file as it was is kept.
void ShowWriteFailure(QWidget* parent, const QString& fileName, const QString& error);

}  // namespace tank
