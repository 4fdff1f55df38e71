#include "TextDlg.h"

#include "FormFont.h"
#include "platform/text/Text.h"
#include "ui_TextDlg.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

TTextDialog::TTextDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::TTextDialog>()) {
    ui_->setupUi(this);
    setFixedSize(size());
    Memo1 = ui_->Memo1;
    Button1 = ui_->Button1;
    Memo1->setFont(FormFont(QStringLiteral("FixedSys"), 13));
    ShowError = [this](const QString& text) {
        QMessageBox::critical(this, QStringLiteral("Error"), text);
    };
    connect(Button1, &QPushButton::clicked, this, &TTextDialog::Button1Click);
}

TTextDialog::~TTextDialog() = default;

void TTextDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    // Read when the viewer opens, not at every activation: a box about a missing file would
    // otherwise bring the viewer back to the front and show itself again, without end.
    if (!Loaded) {
        Loaded = true;
        FormActivate();
    }
}

void TTextDialog::FormActivate() {
    Memo1->clear();
    QFile file(TextFileName);
    QString why;
    const QFileInfo info(TextFileName);
    if (info.exists() && !info.isFile()) {
        // A pipe or a device would never end (or never start) reading.
        why = QStringLiteral("It is not a file.");
    } else if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
    } else if (const QByteArray bytes = file.read(MaxFileSize + 1); bytes.size() > MaxFileSize) {
        why = QStringLiteral("The file is too large to show.");
    } else if (file.error() != QFileDevice::NoError) {
        why = file.errorString();
    } else {
        QString text = platform::text::decode(bytes);
        text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
        Memo1->setPlainText(text);
        return;
    }
    const QString text = QStringLiteral("Cannot open file \"%1\". %2").arg(TextFileName, why);
    // After the viewer is on screen, so the box stands in front of it.
    QTimer::singleShot(0, this, [this, text] { ShowError(text); });
}

void TTextDialog::Button1Click() {
    accept();
}
