#pragma once
// The About box: the program's name, its version and its web address.

#include <QDialog>

#include <memory>

namespace Ui {
class TAboutBox;
}
class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* owner);
    ~TAboutBox() override;

    QLabel* ProductName;
    QLabel* Version;
    QLabel* lblHomepage;
    QPushButton* OKButton;

    // The clicked link label's hint holds the address to open.
    void lblMailClick(QLabel* sender);

private:
    std::unique_ptr<Ui::TAboutBox> ui_;
};
