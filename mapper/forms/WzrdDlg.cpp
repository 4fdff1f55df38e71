/*
 * Builds the wizard's one-key prompt and turns each way out of it into a result the caller reads
 * once the dialog has closed. A captured key accepts with Captured and the key's code, Skip
 * accepts with Skipped, and Finish rejects, leaving Finished. Every showing centres the dialog and
 * resets the result, so a reused dialog starts clean.
 */
#include "WzrdDlg.h"

#include "FormFont.h"
#include "KeyEdit.h"
#include "ui_WzrdDlg.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

TWizardDialog::TWizardDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::TWizardDialog>()) {
    ui_->setupUi(this);
    setFont(FormFont(QStringLiteral("Tahoma"), 11));
    // Fixed at the size the form has after its setup and font, so the user cannot resize it.
    setFixedSize(size());
    lblExplanation = ui_->lblExplanation;
    Edit1 = ui_->Edit1;
    btnSkip = ui_->btnSkip;
    btnExit = ui_->btnExit;
    // Every key is the answer, Tab, Enter and Escape included; no menu, no text.
    Edit1->SetCaptureTab(true);
    Edit1->SetSpecialKeyMenu(false);
    Edit1->clear();

    connect(Edit1, &TKeyEdit::captured, this, &TWizardDialog::Edit1KeyDown);
    connect(btnSkip, &QPushButton::clicked, this, &TWizardDialog::btnSkipClick);
    connect(btnExit, &QPushButton::clicked, this, &TWizardDialog::btnExitClick);
}

TWizardDialog::~TWizardDialog() = default;

void TWizardDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Runs after the base show, so the dialog is centred on the primary screen's free area
        // every time it opens.
        move(screen->availableGeometry().center() - rect().center());
    }
    FormActivate();
}

void TWizardDialog::FormActivate() {
    // Reset here, so a dialog that closes without a key or a skip reports Finished and key 0.
    WizardResult = Finished;
    CapturedKey = 0;
    Edit1->clear();
    Edit1->setFocus();
}

bool TWizardDialog::focusNextPrevChild(bool) {
    return false;
}

void TWizardDialog::Edit1KeyDown(std::int32_t code) {
    CapturedKey = code;
    WizardResult = Captured;
    Edit1->clear();
    accept();
}

void TWizardDialog::btnSkipClick() {
    WizardResult = Skipped;
    accept();
}

void TWizardDialog::btnExitClick() {
    reject();
}
