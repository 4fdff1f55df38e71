/*
 * Edits the profile's button aliases. The list has one row per profile button, and each row maps
 * that button to a source input and an optional second input. Selecting a row loads its alias into
 * the two combo boxes, with their signals blocked. Changing a combo writes the alias back into the
 * profile under csTimer, marks the profile modified, and refreshes the row's text and colour. The
 * second combo starts with an empty entry, so its index is the slot plus one.
 */
#include "ButtonAliasDlg.h"

#include "ConfigFile.h"
#include "FormFont.h"
#include "Timer.h"
#include "Utils/Utils.h"
#include "ui_ButtonAliasDlg.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QPainter>
#include <QPalette>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>
#include <mutex>

namespace {

// Valid slots are 0 to NumButtons-1; a negative second value stands for no second input.
bool IsSlot(int slot) {
    return slot >= 0 && slot < NumButtons;
}

// The report list's grid: a line right of and below every cell.
class TGridLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The default item is painted first, then the grid lines over it; save and restore keep the
    // pen change from reaching later items.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        const QRect cell = option.rect;
        painter->save();
        painter->setPen(option.palette.color(QPalette::Midlight));
        painter->drawLine(cell.topRight(), cell.bottomRight());
        painter->drawLine(cell.bottomLeft(), cell.bottomRight());
        painter->restore();
    }
};

int SlotOf(const QTreeWidgetItem* row) {
    return row->data(0, Qt::UserRole).toInt();
}

}  // namespace

TButtonAliasDialog::TButtonAliasDialog(QWidget* owner, TConfigFile& profile)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Profile(profile),
      ui_(std::make_unique<Ui::TButtonAliasDialog>()) {
    ui_->setupUi(this);
    setFont(FormFont(QStringLiteral("Tahoma"), 11));
    // The size is frozen at whatever setupUi produced, so the dialog cannot be resized.
    setFixedSize(size());
    lvButtonAlias = ui_->lvButtonAlias;
    lblSelected = ui_->lblSelected;
    cbAssignment1 = ui_->cbAssignment1;
    cbAssignment2 = ui_->cbAssignment2;
    btnOK = ui_->btnOK;
    QFont bold = lblSelected->font();
    bold.setBold(true);
    lblSelected->setFont(bold);
    // Only the caption is bold; the captions inside keep the dialog's font.
    QFont normal = font();
    normal.setBold(false);
    for (QWidget* child : lblSelected->findChildren<QWidget*>()) child->setFont(normal);
    lvButtonAlias->setColumnWidth(0, 120);
    lvButtonAlias->setColumnWidth(1, 220);
    lvButtonAlias->setItemDelegate(new TGridLineDelegate(lvButtonAlias));

    connect(lvButtonAlias, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* row) { lvButtonAliasSelectItem(row); });
    connect(cbAssignment1, &QComboBox::currentIndexChanged, this,
            [this](int row) { cbAssignmentChange(cbAssignment1, row); });
    connect(cbAssignment2, &QComboBox::currentIndexChanged, this,
            [this](int row) { cbAssignmentChange(cbAssignment2, row); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    FormCreate();
}

TButtonAliasDialog::~TButtonAliasDialog() = default;

void TButtonAliasDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Placed limits the centring to the first show, so later shows keep wherever the user moved
    // it.
    if (Placed) return;
    Placed = true;
    if (const QWidget* owner = parentWidget()) {
        // Moving by the owner window's frame centre minus the dialog's own centre puts the two
        // centres on one point.
        move(owner->window()->frameGeometry().center() - rect().center());
    }
}

void TButtonAliasDialog::FormCreate() {
    // The first addItem makes index 0 current and emits currentIndexChanged; the blockers keep
    // that from reaching cbAssignmentChange.
    const QSignalBlocker block1(cbAssignment1);
    const QSignalBlocker block2(cbAssignment2);
    cbAssignment2->addItem(QString());
    for (int slot = 0; slot < NumButtons; ++slot) {
        cbAssignment1->addItem(GetButtonName(slot));
        cbAssignment2->addItem(GetButtonName(slot));
    }
    // A NumberOfButtons of 0 still gives one row; row n edits slot SlotButton1+n-1, so row 3 edits
    // SlotButton1+2.
    const int buttons = std::clamp(Profile.NumberOfButtons, 1, MaxNumberOfButtons);
    for (int n = 1; n <= buttons; ++n) {
        const int slot = SlotButton1 + n - 1;
        auto* row = new QTreeWidgetItem(lvButtonAlias, {QStringLiteral("Button %1").arg(n),
                                                        FormatAlias(Profile.ButtonAlias[slot])});
        row->setData(0, Qt::UserRole, slot);
        lvButtonAliasCustomDrawItem(row);
    }
    // Making the first row current emits currentItemChanged, which loads its alias into the
    // combos.
    lvButtonAlias->setCurrentItem(lvButtonAlias->topLevelItem(0));
}

QString TButtonAliasDialog::FormatAlias(const TButtonAlias& entry) {
    if (entry.second < 0) return GetButtonName(entry.source);
    return GetButtonName(entry.source) + QStringLiteral(" + ") + GetButtonName(entry.second);
}

void TButtonAliasDialog::lvButtonAliasSelectItem(QTreeWidgetItem* row) {
    if (row == nullptr) return;
    const TButtonAlias& entry = Profile.ButtonAlias[SlotOf(row)];
    const QSignalBlocker block1(cbAssignment1);
    const QSignalBlocker block2(cbAssignment2);
    // A source outside the slots shows no selection; the second combo is offset past its empty
    // entry, e.g. second 4 selects index 5, and a negative second selects index 0.
    cbAssignment1->setCurrentIndex(IsSlot(entry.source) ? entry.source : -1);
    cbAssignment2->setCurrentIndex(IsSlot(entry.second) ? entry.second + 1 : 0);
    lblSelected->setTitle(row->text(0));
}

void TButtonAliasDialog::cbAssignmentChange(QComboBox* sender, int row) {
    QTreeWidgetItem* selected = lvButtonAlias->currentItem();
    // A row of -1 comes from a combo left with no selection and leaves the alias unchanged.
    if (selected == nullptr || row < 0) return;
    TButtonAlias& entry = Profile.ButtonAlias[SlotOf(selected)];
    {
        // The alias and the Modified flag change together while csTimer is held.
        const std::lock_guard lock(csTimer);
        if (sender == cbAssignment1) {
            entry.source = row;
        } else {
            // Index 0, the empty entry, becomes -1, meaning no second input.
            entry.second = row - 1;
        }
        Profile.Modified = true;
    }
    selected->setText(1, FormatAlias(entry));
    lvButtonAliasCustomDrawItem(selected);
}

void TButtonAliasDialog::lvButtonAliasCustomDrawItem(QTreeWidgetItem* row) {
    const int slot = SlotOf(row);
    const TButtonAlias& entry = Profile.ButtonAlias[slot];
    // A row is drawn in the normal text colour only when it maps to its own slot with no second
    // input, e.g. slot 5 with source 5 and second -1; any other alias is red.
    const bool identity = entry.source == slot && entry.second < 0;
    const QBrush colour =
        identity ? lvButtonAlias->palette().brush(QPalette::Text) : QBrush(Qt::red);
    row->setForeground(0, colour);
    row->setForeground(1, colour);
}
