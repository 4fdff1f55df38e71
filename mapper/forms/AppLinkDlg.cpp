/*
 * Edits a copy of the link manager's links as tree rows (name, profile, path), together with what
 * happens when no link matches. Nothing reaches the manager until OK. OK replaces the manager's
 * links and default under csTimer, then saves them to the config folder. A failed save is logged
 * and shown, and the dialog still closes as accepted. Add and Edit fill rows through the item
 * dialog; RunItemDialog, Ask and ShowError are members, so they can be replaced.
 */
#include "AppLinkDlg.h"

#include "AppInfo.h"
#include "AppLink/AppLinkManager.h"
#include "AppLinkItemDlg.h"
#include "ConfigFileManager.h"
#include "FormFont.h"
#include "Timer.h"
#include "Utils/LogFile.h"
#include "Utils/Utils.h"
#include "ui_AppLinkDlg.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>

#include <mutex>

namespace {

// The tree's column order, shared by FormCreate, AddRow's callers, the edit handlers and OK.
enum TColumn { ColumnAppName = 0, ColumnConfig = 1, ColumnPath = 2 };

}  // namespace

TAppLinkDialog::TAppLinkDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                         Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::TAppLinkDialog>()) {
    ui_->setupUi(this);
    setFont(FormFont(QStringLiteral("Calibri"), 13));
    LVAppLink = ui_->LVAppLink;
    btnAdd = ui_->btnAdd;
    btnEdit = ui_->btnEdit;
    btnDelete = ui_->btnDelete;
    btnOK = ui_->btnOK;
    btnCancel = ui_->btnCancel;
    rbNoAction = ui_->rbNoAction;
    rbUseLastSelected = ui_->rbUseLastSelected;
    rbUseDefaultConfig = ui_->rbUseDefaultConfig;
    cbDefaultConfig = ui_->cbDefaultConfig;

    RunItemDialog = [](TAppLinkItemDialog& item) { return item.exec(); };
    Ask = [this](const QString& text) {
        return QMessageBox::warning(this, QStringLiteral("Warning"), text,
                                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    ShowError = [this](const QString& text) {
        QMessageBox::critical(this, QStringLiteral("Error"), text);
    };

    connect(btnAdd, &QPushButton::clicked, this, &TAppLinkDialog::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &TAppLinkDialog::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TAppLinkDialog::btnDeleteClick);
    connect(btnOK, &QPushButton::clicked, this, &TAppLinkDialog::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(LVAppLink, &QTreeWidget::itemDoubleClicked, this, &TAppLinkDialog::btnEditClick);
    FormCreate();
    // The dialog opens at the top-left of the primary screen's free area, not over its owner;
    // without a primary screen it keeps its position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().topLeft());
    }
}

TAppLinkDialog::~TAppLinkDialog() = default;

void TAppLinkDialog::FormCreate() {
    LVAppLink->setColumnWidth(ColumnAppName, 150);
    LVAppLink->setColumnWidth(ColumnConfig, 200);
    LVAppLink->setColumnWidth(ColumnPath, 250);
    // The rows start as a copy of the manager's links, in its order.
    for (const TAppLinkItem& item : AppLinkManager->Items) {
        AddRow(item.AppName, item.Config, item.Path);
    }
    // The engine does nothing for a value it does not know, and the dialog says so.
    switch (AppLinkManager->DefaultBehavior) {
        case TAppLinkManager::BehaviorLastSelected:
            rbUseLastSelected->setChecked(true);
            break;
        case TAppLinkManager::BehaviorDefaultConfig:
            rbUseDefaultConfig->setChecked(true);
            break;
        default:
            rbNoAction->setChecked(true);
            break;
    }
    // Row 0 is the empty choice meaning no default profile; the profile names follow from row 1.
    cbDefaultConfig->addItem(QString());
    if (ConfigFileManager != nullptr) cbDefaultConfig->addItems(ConfigFileManager->ConfigNames);
    // An empty default picks row 0. A name that is not listed gives -1, which max turns into row
    // 0, so an unknown default shows as none. The match is exact but ignores case.
    const int row =
        AppLinkManager->DefaultConfig.isEmpty()
            ? 0
            : cbDefaultConfig->findText(AppLinkManager->DefaultConfig, Qt::MatchFixedString);
    cbDefaultConfig->setCurrentIndex(std::max(row, 0));
}

void TAppLinkDialog::AddRow(const QString& appName, const QString& config, const QString& path) {
    // Passing the tree as parent appends the new item to it, and the tree owns the item from then
    // on.
    new QTreeWidgetItem(LVAppLink, {appName, config, path});
}

void TAppLinkDialog::btnAddClick() {
    TAppLinkItemDialog item(this);
    // A row is added only when the item dialog accepts, which happens only after its own checks
    // pass.
    if (RunItemDialog(item) != QDialog::Accepted) return;
    AddRow(item.AppName(), item.Config(), item.Path());
}

void TAppLinkDialog::btnEditClick() {
    QTreeWidgetItem* row = LVAppLink->currentItem();
    // A current item that is not selected is ignored, so a focused but deselected row is never
    // changed.
    if (row == nullptr || !row->isSelected()) return;
    TAppLinkItemDialog item(this);
    item.EditAppName->setText(row->text(ColumnAppName));
    item.EditPath->setText(row->text(ColumnPath));
    item.CBConfigFile->setEditText(row->text(ColumnConfig));
    if (RunItemDialog(item) != QDialog::Accepted) return;
    row->setText(ColumnAppName, item.AppName());
    row->setText(ColumnConfig, item.Config());
    row->setText(ColumnPath, item.Path());
}

void TAppLinkDialog::btnDeleteClick() {
    QTreeWidgetItem* row = LVAppLink->currentItem();
    if (row == nullptr || !row->isSelected()) return;
    if (Ask(QStringLiteral("Would you like to delete the association for \"") +
            row->text(ColumnAppName) + QStringLiteral("\" ?"))) {
        // Deleting the item takes it out of the tree; the manager keeps the link until OK.
        delete row;
    }
}

void TAppLinkDialog::btnOKClick() {
    {
        // The tick matches the window in front against these on every change of it.
        const std::lock_guard lock(csTimer);
        AppLinkManager->Items.clear();
        for (int r = 0; r < LVAppLink->topLevelItemCount(); ++r) {
            const QTreeWidgetItem* row = LVAppLink->topLevelItem(r);
            AppLinkManager->Items.emplace_back(row->text(ColumnAppName), row->text(ColumnConfig),
                                               row->text(ColumnPath));
        }
        // The radios exclude one another, so at most one of these three assignments applies; if
        // none were checked, the behaviour would keep its old value.
        if (rbNoAction->isChecked())
            AppLinkManager->DefaultBehavior = TAppLinkManager::BehaviorNothing;
        if (rbUseLastSelected->isChecked())
            AppLinkManager->DefaultBehavior = TAppLinkManager::BehaviorLastSelected;
        if (rbUseDefaultConfig->isChecked())
            AppLinkManager->DefaultBehavior = TAppLinkManager::BehaviorDefaultConfig;
        // The combo text is looked up again. Row 0 (the empty row) and -1 (text not listed) both
        // store an empty default; any other match stores the list's own spelling, so a typed
        // "race" matching "Race" stores "Race".
        const int row =
            cbDefaultConfig->findText(cbDefaultConfig->currentText(), Qt::MatchFixedString);
        AppLinkManager->DefaultConfig = row > 0 ? cbDefaultConfig->itemText(row) : QString();
    }
    QString why;
    // Saving happens after the lock is released; the manager's new links are in force even when
    // the save fails.
    if (!AppLinkManager->Save(AppInfo->ConfigDir, &why)) {
        const QString path = AppInfo->ConfigDir + QLatin1String(TAppLinkManager::FileName);
        LogFile.Error("AppLinkDlg", __LINE__, "TAppLinkDialog::btnOKClick",
                      ("Failed to write \"" + path + "\": " + why).toStdString());
        // A one-entry failure list, so the message reads like other write failures.
        ShowError(WriteFailureText({{path, why}}));
    }
    accept();
}
