#pragma once
// The saved-game list: every readable "Save\*.sav" with its game type, stage, session, times,
// difficulty and credits; the player picks one to load or deletes it.

#include "tank/game/loop/CommonDM.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

namespace Ui {
class TfmLoad;
}
class QTableWidget;
class QPushButton;

namespace tank {

// The eleven cells of one listed game: number, path, type, stage, provider, session, player,
// start time, save time, difficulty at start/now, credits at start/left.
QStringList SaveRowTexts(int number, const QString& path, const TSaveRecord& rec);
// The time of day of a date (days since 1899-12-30) in the system's long time format.
QString SaveTimeText(double dateTime);

class TfmLoad : public QDialog {
public:
    explicit TfmLoad(QWidget* owner);
    ~TfmLoad() override;

    QString SelectedFile;
    int SaveCount = 0;

    void FillSaveList();
    void AddSaveRow(const QString& path);
    // Rows count from 1 below the header row, as the list shows them.
    void StringGrid1SelectCell(int column, int row);
    void bnDeleteClick();
    void StringGrid1DblClick();

    QTableWidget* StringGrid1() const;
    QPushButton* bnOK() const;
    QPushButton* bnDelete() const;

private:
    void FormCreate();
    void selectFirstRow();
    void setRow(int row, const QStringList& cells);
    void fitColumns();

    std::unique_ptr<Ui::TfmLoad> ui_;
};

}  // namespace tank
