#pragma once
// The dialog that asks a player who reached the high-score table for a name. Only printable ASCII
// gets in, typed or pasted alike; keys the game holds down when it opens count once let go.

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class TfmInputName;
}
class QLineEdit;
class QPushButton;

namespace tank {

// Text without the characters a name field refuses: everything outside 32 to 126.
QString StripHighChars(const QString& text);

class TfmInputName : public QDialog {
public:
    explicit TfmInputName(QWidget* owner);
    ~TfmInputName() override;

    // The proposed name, and after confirming the edited one.
    QString Name;

    void SetProposedName(const QString& name);
    void BitBtn1Click();
    void BitBtn2Click();

    QLineEdit* Edit1() const;
    QPushButton* BitBtn1() const;
    QPushButton* BitBtn2() const;

private:
    std::unique_ptr<Ui::TfmInputName> ui_;
};

// Keeps a line edit to printable ASCII: typed keys with other characters are dropped, and any
// other change (a paste, a drop) has the rest stripped.
void InstallNameFilter(QLineEdit* edit);

}  // namespace tank
