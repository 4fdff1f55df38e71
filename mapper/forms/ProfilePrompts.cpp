/*
 * Answers the profile manager's prompts with modal Qt boxes over Owner: a name dialog, a Yes/No or
 * Yes/No/Cancel question, and an error box.
 */
#include "ProfilePrompts.h"

#include "NameDlg.h"

#include <QLineEdit>
#include <QMessageBox>

QString TProfilePromptBoxes::InputName(const QString& caption, const QString& text) {
    TInputNameDialog dialog(Owner);
    dialog.setWindowTitle(caption);
    dialog.editNewFileName->setText(text);
    dialog.exec();
    // The text is returned as the dialog leaves it; an empty result means cancelled.
    return dialog.editNewFileName->text();
}

TProfilePrompts::TAnswer TProfilePromptBoxes::Ask(const QString& caption, const QString& text,
                                                  bool withCancel) {
    QMessageBox box(QMessageBox::NoIcon, caption, text,
                    QMessageBox::Yes | QMessageBox::No |
                        (withCancel ? QMessageBox::Cancel : QMessageBox::NoButton),
                    Owner);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Yes;
        case QMessageBox::No:
            return No;
        default:
            // Any other way of closing, such as Escape or the close box, counts as Cancel when
            // Cancel is offered and as No otherwise.
            return withCancel ? Cancel : No;
    }
}

void TProfilePromptBoxes::ShowError(const QString& caption, const QString& text) {
    QMessageBox::critical(Owner, caption, text);
}
