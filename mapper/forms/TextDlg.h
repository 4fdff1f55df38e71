#pragma once
// Shows a text file (the read-me, the change history) in a scrollable field. The caller sets
// TextFileName and the caption before showing it; the file is read once, when it opens.
// Editing is possible and nothing is saved.

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TTextDialog;
}
class QPlainTextEdit;
class QPushButton;

class TTextDialog : public QDialog {
    Q_OBJECT

public:
    // Files larger than this are not shown.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

    explicit TTextDialog(QWidget* owner);
    ~TTextDialog() override;

    QString TextFileName;
    QPlainTextEdit* Memo1;
    QPushButton* Button1;

    // The box for a file that cannot be shown; tests read the text instead.
    std::function<void(const QString& text)> ShowError;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();
    void Button1Click();

    bool Loaded = false;
    std::unique_ptr<Ui::TTextDialog> ui_;
};
