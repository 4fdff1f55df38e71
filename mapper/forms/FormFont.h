#pragma once
// The forms were designed with Windows fonts; these are the metric-compatible families the
// program ships with on Linux, so that texts fit the designed control sizes.

#include <QFont>
#include <QString>
#include <QStringList>

// Calibri -> Carlito, Tahoma -> Liberation Sans, FixedSys -> DejaVu Sans Mono; Chinese and
// Japanese glyphs fall back to WenQuanYi Zen Hei.
inline QFont FormFont(const QString& designFamily, int pixelHeight) {
    QString family = designFamily;
    if (designFamily == QLatin1String("Calibri")) family = QStringLiteral("Carlito");
    if (designFamily == QLatin1String("Tahoma")) family = QStringLiteral("Liberation Sans");
    if (designFamily == QLatin1String("FixedSys")) family = QStringLiteral("DejaVu Sans Mono");
    QFont font(family);
    font.setFamilies({family, QStringLiteral("WenQuanYi Zen Hei")});
    font.setPixelSize(pixelHeight);
    return font;
}
