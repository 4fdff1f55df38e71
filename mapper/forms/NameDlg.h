#pragma once
// The prompt for the name of a new, copied or renamed profile. The caller sets the caption and
// the initial text, shows it modally and reads editNewFileName afterwards: an empty text means
// cancelled. Closing with the window's close box keeps the typed text.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TInputNameDialog : public QDialog {
    Q_OBJECT

public:
    explicit TInputNameDialog(QWidget* owner);

    QLabel* Label1;
    QLineEdit* editNewFileName;
    QPushButton* Button1;
    QPushButton* Button2;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormActivate();
    void Button1Click();
    void Button2Click();
    // True when the key was consumed.
    bool editNewFileNameKeyDown(const QKeyEvent& key);
};
