#pragma once
// The two painted parts of the main window: joystick tabs coloured while a button of their
// joystick is pressed, and button-list rows coloured while their input is pressed. Both ask a
// function for the colour, so that the window keeps the rule.

#include <QColor>
#include <QStyledItemDelegate>
#include <QTabBar>

#include <functional>
#include <optional>

using THighlightRule = std::function<std::optional<QColor>(int index)>;

class TJoystickTabBar : public QTabBar {
    Q_OBJECT

public:
    explicit TJoystickTabBar(QWidget* parent = nullptr);
    // Given the tab's index.
    void SetHighlightRule(THighlightRule rule) { Highlight = std::move(rule); }

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize tabSizeHint(int index) const override;

private:
    THighlightRule Highlight;
};

class TButtonRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // Given the slot a row carries in column 0's Qt::UserRole.
    TButtonRowDelegate(THighlightRule rule, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    THighlightRule Highlight;
};
