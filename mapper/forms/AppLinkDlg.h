#pragma once
// The application links and what happens when none matches: rows to add, edit and delete. OK
// hands the rows to the link manager and saves them; Cancel leaves the manager as it was.

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TAppLinkDialog;
}
class QComboBox;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class TAppLinkItemDialog;

class TAppLinkDialog : public QDialog {
    Q_OBJECT

public:
    explicit TAppLinkDialog(QWidget* owner);
    ~TAppLinkDialog() override;

    QTreeWidget* LVAppLink;
    QPushButton* btnAdd;
    QPushButton* btnEdit;
    QPushButton* btnDelete;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QRadioButton* rbNoAction;
    QRadioButton* rbUseLastSelected;
    QRadioButton* rbUseDefaultConfig;
    QComboBox* cbDefaultConfig;

    // Runs the link editor modally; tests fill it in instead of a user.
    std::function<int(TAppLinkItemDialog& item)> RunItemDialog;
    // The delete question, Yes = true; and the box of a save that failed.
    std::function<bool(const QString& text)> Ask;
    std::function<void(const QString& text)> ShowError;

    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnOKClick();

private:
    void FormCreate();
    void AddRow(const QString& appName, const QString& config, const QString& path);

    std::unique_ptr<Ui::TAppLinkDialog> ui_;
};
