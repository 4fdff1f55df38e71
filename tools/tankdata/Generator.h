#pragma once
// Writes the game's data folder: "Res/" (picture and wave lists, mode-selection pictures),
// "Map/", "Wave/", an empty "Save/" and "Stage.Dat".

#include <QImage>
#include <QString>
#include <QStringList>

namespace tankdata {

// Writes everything below `folder`; returns the files written, relative to it. Throws
// std::runtime_error when a file cannot be written.
QStringList writeGameData(const QString& folder);

// One picture showing every picture item with its name, pattern size and count.
QImage contactSheet();

}  // namespace tankdata
