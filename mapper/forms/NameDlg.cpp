#include "NameDlg.h"

#include "FormFont.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

TInputNameDialog::TInputNameDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("InputNameDialog"));
    setFont(FormFont(QStringLiteral("Calibri"), 15));
    setFixedSize(298, 109);
    setModal(true);

    Label1 = new QLabel(QStringLiteral("Please enter the profile name"), this);
    Label1->setGeometry(16, 12, 266, 20);
    editNewFileName = new QLineEdit(this);
    editNewFileName->setObjectName(QStringLiteral("editNewFileName"));
    editNewFileName->setGeometry(16, 36, 266, 26);
    editNewFileName->installEventFilter(this);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(110, 72, 84, 28);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(200, 72, 84, 28);
    // Enter is the edit field's, not a default button's.
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);

    connect(Button1, &QPushButton::clicked, this, &TInputNameDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TInputNameDialog::Button2Click);
}

void TInputNameDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    FormActivate();
}

void TInputNameDialog::FormActivate() {
    editNewFileName->setFocus();
}

void TInputNameDialog::Button1Click() {
    accept();
}

void TInputNameDialog::Button2Click() {
    editNewFileName->clear();
    reject();
}

bool TInputNameDialog::editNewFileNameKeyDown(const QKeyEvent& key) {
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) return false;
    Button1Click();
    return true;
}

bool TInputNameDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editNewFileName && event->type() == QEvent::KeyPress &&
        editNewFileNameKeyDown(static_cast<const QKeyEvent&>(*event))) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TInputNameDialog::keyPressEvent(QKeyEvent* event) {
    // Escape is the Cancel button, not the close box that keeps the text.
    if (event->key() == Qt::Key_Escape) {
        Button2Click();
        return;
    }
    QDialog::keyPressEvent(event);
}
