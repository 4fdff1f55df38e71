#pragma once
// One application link: the name the user gives it, the piece of the executable's path that
// recognises the application, and the profile it switches to.

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TAppLinkItemDialog;
}
class QComboBox;
class QLineEdit;
class QPushButton;

class TAppLinkItemDialog : public QDialog {
    Q_OBJECT

public:
    explicit TAppLinkItemDialog(QWidget* owner);
    ~TAppLinkItemDialog() override;

    QLineEdit* EditAppName;
    QLineEdit* EditPath;
    QPushButton* btnCaptureApp;
    QComboBox* CBConfigFile;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    // The three texts as a link stores them: one line each.
    QString AppName() const;
    QString Path() const;
    QString Config() const;

    // The checks' boxes; tests answer them without a box. Ask returns true for OK.
    std::function<void(const QString& text)> ShowError;
    std::function<bool(const QString& text)> Ask;
    // Runs the capture dialog; tests replace it.
    std::function<void()> Capture;

    void btnCaptureAppClick();
    void btnOKClick();

private:
    void FormCreate();

    std::unique_ptr<Ui::TAppLinkItemDialog> ui_;
};
