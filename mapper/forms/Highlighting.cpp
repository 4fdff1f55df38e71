/*
 * Paints the joystick tab bar and the button-list rows, asking the given rule for a colour per tab
 * index or per row slot. A rule that returns no colour leaves the tab with the palette's button
 * colour and the row unpainted.
 */
#include "Highlighting.h"

#include <QPainter>

TJoystickTabBar::TJoystickTabBar(QWidget* parent) : QTabBar(parent) {}

void TJoystickTabBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int i = 0; i < count(); ++i) {
        const QRect rect = tabRect(i);
        const bool selected = i == currentIndex();
        const std::optional<QColor> highlight = Highlight ? Highlight(i) : std::nullopt;
        painter.fillRect(rect, highlight ? *highlight : palette().color(QPalette::Button));
        painter.setPen(palette().color(selected ? QPalette::Dark : QPalette::Mid));
        // The selected tab's frame is not trimmed at the bottom, so it is one pixel taller; its
        // text is also indented 7 pixels instead of 3.
        painter.drawRect(rect.adjusted(0, 0, -1, selected ? 0 : -1));
        painter.setPen(palette().color(QPalette::ButtonText));
        const QPoint origin = rect.topLeft() + QPoint(selected ? 7 : 3, 3);
        painter.drawText(QRect(origin, rect.bottomRight()), Qt::AlignLeft | Qt::AlignTop,
                         tabText(i));
    }
}

QSize TJoystickTabBar::tabSizeHint(int index) const {
    // A 40 by 14 pixel text gives a 56 by 22 pixel tab.
    const QSize text = fontMetrics().size(Qt::TextSingleLine, tabText(index));
    return {text.width() + 16, text.height() + 8};
}

TButtonRowDelegate::TButtonRowDelegate(THighlightRule rule, QObject* parent)
    : QStyledItemDelegate(parent), Highlight(std::move(rule)) {}

void TButtonRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    // The slot is read from column 0, so every cell of a row gets the same colour, and the fill
    // comes before the base paint so that the text stays on top.
    const int slot = index.siblingAtColumn(0).data(Qt::UserRole).toInt();
    if (const std::optional<QColor> colour = Highlight(slot)) {
        painter->fillRect(option.rect, *colour);
    }
    QStyledItemDelegate::paint(painter, option, index);
}
