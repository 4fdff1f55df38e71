#pragma once
// Waits a few seconds with the program minimised, then takes the title and the executable
// path of the window in front, so that the user need not type the path of an application.

#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>

namespace Ui {
class TAppCaptureDialog;
}
class QLineEdit;
class QPushButton;

class TAppCaptureDialog : public QDialog {
    Q_OBJECT

public:
    explicit TAppCaptureDialog(QWidget* owner);
    ~TAppCaptureDialog() override;

    QLineEdit* editSeconds;
    QPushButton* btnCapture;
    QPushButton* btnCancel;
    QTimer Timer1;

    bool Captured = false;
    QString CapturedTitle;
    QString CapturedPath;

    // The box for a delay that is no number; tests read the text instead.
    std::function<void(const QString& text)> ShowError;

    void btnCaptureClick();
    void Timer1Timer();

private:
    std::unique_ptr<Ui::TAppCaptureDialog> ui_;
};
