// The dialog's key capture, its special keys, and the checks and key handling of its edits.

#include "AssignDlg.h"

#include "KeyEdit.h"
#include "Utils/Utils.h"
#include "ui_AssignDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

namespace {

using TField = TAssignModel::TField;
using TCheck = TAssignModel::TCheck;

bool IsLetter(const QString& text) {
    return text.size() == 1 &&
           ((text[0] >= u'A' && text[0] <= u'Z') || (text[0] >= u'a' && text[0] <= u'z'));
}

// A printable character that is no digit: the digits-only edits refuse it when typed.
bool IsTypedNonDigit(const QKeyEvent& key) {
    if (key.modifiers() & Qt::ControlModifier) return false;
    const QString text = key.text();
    return text.size() == 1 && text[0].isPrint() && !(text[0] >= u'0' && text[0] <= u'9');
}

}  // namespace

void TAssignDialog::FillSpecialKeys() {
    ui->cbKeySelect->clear();
    for (const TSpecialKey& key : SpecialKeyTable()) {
        ui->cbKeySelect->addItem(QString::fromUtf16(key.name));
    }
    ui->cbKeyNum->clear();
    ui->cbKeyNum->addItems({QStringLiteral("Key1"), QStringLiteral("Key2"), QStringLiteral("Key3"),
                            QStringLiteral("Key4")});
}

// ---- keys ------------------------------------------------------------------------------------

void TAssignDialog::KeyCaptured(const TKeyField& field, std::int32_t code) {
    Model.KeyBuffer[std::size_t(field.tag)] = code;
    if (field.edit == ui->Key0) {
        ui->btnOK->setFocus(Qt::TabFocusReason);
    } else {
        focusNextChild();
    }
}

void TAssignDialog::btnKeyAssignClick() {
    const int k = ui->cbKeyNum->currentIndex();
    const int r = ui->cbKeySelect->currentIndex();
    const auto table = SpecialKeyTable();
    // Typed text that names no row selects nothing.
    if (k < 0 || k >= KeysPerInput || r < 0 || r >= int(table.size()) ||
        ui->cbKeyNum->currentText() != ui->cbKeyNum->itemText(k) ||
        ui->cbKeySelect->currentText() != ui->cbKeySelect->itemText(r)) {
        return;
    }
    Model.KeyBuffer[std::size_t(k)] = table[std::size_t(r)].code;
    TKeyEdit* edit = KeyFields[std::size_t(k)].edit;
    edit->SetKeyCode(Model.KeyBuffer[std::size_t(k)]);
    edit->setFocus();
}

// The message waits until the focus change that left the edit is over; a dialog that closed
// or shows another message meanwhile, or an edit that was mended or hidden, needs none.
void TAssignDialog::RefuseLater(QLineEdit* edit, TAssignModel::TField field) {
    QTimer::singleShot(0, this, [this, edit, field] {
        if (!isVisible() || !edit->isVisible() || QApplication::activeModalWidget() != this) return;
        if (const auto refusal = TAssignModel::Check(field, edit->text())) {
            ShowError(refusal->caption, refusal->text);
            edit->setFocus();
        }
    });
}

void TAssignDialog::EditExit(QLineEdit* edit) {
    const std::optional<TField> field = FieldOf(edit);
    if (!field) return;
    switch (TAssignModel::CheckOf(*field)) {
        case TCheck::Integer:
            RefuseLater(edit, *field);
            break;
        case TCheck::Centre:
            if (TAssignModel::Check(*field, edit->text())) {
                RefuseLater(edit, *field);
            } else {
                ui->pbMouseAbs->update();
            }
            break;
        case TCheck::AutoRepeat:
            editAutoRepeatPerSecExit(edit);
            break;
        case TCheck::None:
            break;
    }
}

void TAssignDialog::editAutoRepeatPerSecExit(QLineEdit* edit) {
    Model.AutoRepeatPerSec = ui->editAutoRepeatPerSec->text();
    Model.AutoRepeatPeriod = ui->editAutoRepeatPeriod->text();
    Model.AutoRepeat = ui->cbAutoRepeat->isChecked();
    const bool perSecond = edit == ui->editAutoRepeatPerSec;
    if (Model.LeaveAutoRepeat(perSecond)) {
        RefuseLater(edit, perSecond ? TField::AutoRepeatPerSec : TField::AutoRepeatPeriod);
        return;
    }
    ui->editAutoRepeatPerSec->setText(Model.AutoRepeatPerSec);
    ui->editAutoRepeatPeriod->setText(Model.AutoRepeatPeriod);
    ui->cbAutoRepeat->setChecked(Model.AutoRepeat);
    cbAutoRepeatClick();
}

bool TAssignDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->pbMouseAbs) {
        if (event->type() == QEvent::Paint) {
            pbMouseAbsPaint();
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (auto* button = qobject_cast<QPushButton*>(watched)) {
        if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(button, event);
        const auto& key = *static_cast<QKeyEvent*>(event);
        // A held key taken by a key edit must not press the button the focus moved to.
        if (key.isAutoRepeat()) return true;
        if ((key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
            (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            button->click();
            return true;
        }
        return QDialog::eventFilter(button, event);
    }
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit == nullptr) return QDialog::eventFilter(watched, event);
    const std::optional<TField> field = FieldOf(edit);
    const TCheck check = field ? TAssignModel::CheckOf(*field) : TCheck::None;
    switch (event->type()) {
        case QEvent::FocusOut: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Another window or a popup in front is no leaving of the edit.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                EditExit(edit);
            }
            break;
        }
        case QEvent::FocusIn:
            if (check == TCheck::AutoRepeat) {
                SelectAllOnClick = edit->text().size() > edit->selectedText().size();
            }
            break;
        case QEvent::MouseButtonPress:
            if (check == TCheck::AutoRepeat && SelectAllOnClick) {
                // The first click into the edit selects its whole text.
                SelectAllOnClick = false;
                edit->selectAll();
                return true;
            }
            break;
        case QEvent::KeyPress: {
            const auto& key = *static_cast<QKeyEvent*>(event);
            if (edit == ui->editComment) {
                if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
                    ui->btnOK->setFocus(Qt::TabFocusReason);
                    return true;
                }
                break;
            }
            if (check == TCheck::AutoRepeat && IsLetter(key.text())) return true;
            if (field && TAssignModel::TakesDigitsOnly(*field) && IsTypedNonDigit(key)) return true;
            break;
        }
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

void TAssignDialog::keyPressEvent(QKeyEvent* event) {
    // The repeats of a key taken by a key edit land here once the focus moved on. Escape is no
    // cancel key of this dialog: it is a key like any other for whatever has the focus.
    if (event->isAutoRepeat() || event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
