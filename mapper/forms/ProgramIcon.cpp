/*
 * Paints the program icon at run time on a transparent 32 by 32 pixmap: a blue rounded body with
 * two white dots.
 */
#include "ProgramIcon.h"

#include <QPainter>
#include <QPixmap>

QIcon ProgramIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(40, 90, 170));
    painter.setPen(Qt::NoPen);
    // The body spans x 2 to 30 and y 8 to 24, and the dots sit on its middle line, y 16.
    painter.drawRoundedRect(QRectF(2, 8, 28, 16), 7, 7);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(10, 16), 3.5, 3.5);
    painter.drawEllipse(QPointF(22, 16), 3.5, 3.5);
    return QIcon(pixmap);
}
