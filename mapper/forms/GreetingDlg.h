#pragma once
// The greeting of the first start: thanks, and where to read how the program is used.

#include <QDialog>

#include <memory>

namespace Ui {
class TGreetingDialog;
}
class QLabel;
class QPushButton;

class TGreetingDialog : public QDialog {
    Q_OBJECT

public:
    explicit TGreetingDialog(QWidget* owner);
    ~TGreetingDialog() override;

    QLabel* Label1;
    QLabel* Label2;
    QLabel* LabelURL;
    QLabel* LabelExtra;
    QPushButton* btnClose;

    void LabelURLClick();

private:
    void btnCloseClick();

    std::unique_ptr<Ui::TGreetingDialog> ui_;
};
