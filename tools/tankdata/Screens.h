#pragma once
// Full-screen pictures under "Map/" and the pictures of the mode-selection window.

#include <QColor>
#include <QImage>
#include <QString>

namespace tankdata {

// A 640 x 480 curtain of four steel doors meeting in the middle; `motto` is written across it.
QImage curtainPicture(QColor tint, const QString& motto, int seed);
QImage titlePicture();
QImage hiscorePicture();
QImage cookieHelpPicture();
QImage screenHelpPicture();
QImage stageEndPicture(bool won);
// Ground under the stages: 0 grassland, 1 desert, 2 snow field.
QImage groundPicture(int theme);

// Mode-selection window: the 535 x 350 background with its four entries, the 240 x 58
// highlighted entries 1..4 and the 24 x 24 glyph of the load button.
QImage menuBackground();
QImage menuHighlight(int entry);
QImage loadGlyph();

}  // namespace tankdata
