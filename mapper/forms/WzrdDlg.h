#pragma once
// The bulk-assignment wizard's prompt: one key press for the row it names, or Skip, or Finish.
// The main window shows it once per row of its walk down the button list.

#include <QDialog>

#include <cstdint>
#include <memory>

namespace Ui {
class TWizardDialog;
}
class QLabel;
class QPushButton;
class TKeyEdit;

class TWizardDialog : public QDialog {
    Q_OBJECT

public:
    enum TResult { Finished = 0, Captured = 1, Skipped = 2 };

    explicit TWizardDialog(QWidget* owner);
    ~TWizardDialog() override;

    int WizardResult = Finished;
    std::int32_t CapturedKey = 0;

    QLabel* lblExplanation;
    TKeyEdit* Edit1;
    QPushButton* btnSkip;
    QPushButton* btnExit;

protected:
    void showEvent(QShowEvent* event) override;
    // Tab belongs to the capture field; it moves the focus nowhere else either.
    bool focusNextPrevChild(bool next) override;

private:
    void FormActivate();
    void Edit1KeyDown(std::int32_t code);
    void btnSkipClick();
    void btnExitClick();

    std::unique_ptr<Ui::TWizardDialog> ui_;
};
