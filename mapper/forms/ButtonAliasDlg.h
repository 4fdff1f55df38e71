#pragma once
// "Button Alias (Mapping)": for each button of a profile, which input triggers it and which
// second input must be held with it. Every change goes straight into the profile the dialog was
// opened for and is in effect from the engine's next tick; there is no cancel.

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class TButtonAliasDialog;
}
class QComboBox;
class QGroupBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TConfigFile;
struct TButtonAlias;

class TButtonAliasDialog : public QDialog {
    Q_OBJECT

public:
    // The rows reflect the profile's buttons and aliases as they are now; a later switch of the
    // current profile does not redirect the edits.
    TButtonAliasDialog(QWidget* owner, TConfigFile& profile);
    ~TButtonAliasDialog() override;

    static QString FormatAlias(const TButtonAlias& entry);

    TConfigFile& Profile;
    QTreeWidget* lvButtonAlias;
    QGroupBox* lblSelected;
    QComboBox* cbAssignment1;
    QComboBox* cbAssignment2;
    QPushButton* btnOK;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void lvButtonAliasSelectItem(QTreeWidgetItem* row);
    void cbAssignmentChange(QComboBox* sender, int row);
    void lvButtonAliasCustomDrawItem(QTreeWidgetItem* row);

    std::unique_ptr<Ui::TButtonAliasDialog> ui_;
    bool Placed = false;
};
