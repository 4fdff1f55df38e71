/*
 * Builds the saved-game list. FillSaveList clears the grid to one empty row, lists every *.sav
 * file in the game's Save folder, and AddSaveRow adds a numbered row for each file that
 * ReadSaveFile accepts, so SaveCount counts only readable saves. Selecting a cell copies that
 * row's path column into SelectedFile, and OK and Delete are enabled only when it is non-empty; a
 * double click accepts. Deleting removes the file, refills the list and selects the first row
 * again. Grid signals are blocked while rows are rebuilt, so the selection handler is always
 * called explicitly afterwards.
 */
#include "tank/forms/LoadFm.h"

#include "tank/game/rules/GbkText.h"
#include "ui_LoadFm.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <array>
#include <cmath>

namespace tank {

namespace {

const QString SaveFolder = QStringLiteral("Save");
// The path stored in each row's path column; bnDeleteClick hands that same text back to
// ResolveGameFile.
const QString SavePrefix = QStringLiteral("Save\\");

// Split on CRLF into the eleven column titles, in the order SaveRowTexts fills the cells.
const QString GridHeader = QStringLiteral(
    " No.\r\n 文件位置\r\n 游戏类型\r\n 关卡\r\n 联网方式\r\n 游戏名称\r\n 玩家名称\r\n "
    "开始时间\r\n"
    " 存档时间\r\n 难度级别\r\n 投币次数");

// Minimum width of each column, one per title; fitColumns only widens past these.
constexpr std::array<int, 11> ColumnWidths{33, 126, 57, 32, 66, 66, 66, 66, 66, 66, 66};

// Only types 0 and 1 have names; any other value read from a save is listed as unknown, not
// rejected.
QString gameTypeName(int type) {
    switch (type) {
        case 0:
            return QStringLiteral("本机游戏");
        case 1:
            return QStringLiteral("联网游戏");
        default:
            return QStringLiteral("(未知的)");
    }
}

QString longTimeFormat() {
    // The long format may name the time zone, which means nothing for a time of day.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    // Removes each whole word of 't' letters together with the whitespace before it, so "HH:mm:ss
    // t" becomes "HH:mm:ss".
    format.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b")));
    return format.trimmed();
}

}  // namespace

// Only the day's fraction is used: 0.75 gives 0.75 × 86 400 000 = 64 800 000 ms, which is
// 18:00:00. A negative date uses the fraction's magnitude, and NaN or infinity shows midnight.
QString SaveTimeText(double dateTime) {
    constexpr qint64 DayMs = 24LL * 60 * 60 * 1000;
    qint64 ms = 0;
    if (std::isfinite(dateTime)) {
        const double fraction = std::fabs(dateTime - std::trunc(dateTime));
        ms = std::llround(fraction * double(DayMs));
        // A fraction just below 1 can round up to a full day, which QTime cannot hold, so it wraps
        // to midnight.
        if (ms >= DayMs) ms = 0;
    }
    return QLocale::system().toString(QTime::fromMSecsSinceStartOfDay(int(ms)), longTimeFormat());
}

QStringList SaveRowTexts(int number, const QString& path, const TSaveRecord& rec) {
    // Each side is padded to two characters: 3 and 12 give " 3/12".
    const auto pair = [](int a, int b) { return QStringLiteral("%1/%2").arg(a, 2).arg(b, 2); };
    // Number and stage are padded to three characters; the provider, session and player names are
    // stored as GBK bytes and decoded here.
    return {QStringLiteral("%1").arg(number, 3), path,
            gameTypeName(rec.GameType),          QStringLiteral("%1").arg(int(rec.StageNumber), 3),
            DecodeGbk(rec.ProviderName),         DecodeGbk(rec.SessionName),
            DecodeGbk(rec.PlayerName),           SaveTimeText(rec.GameStartTime),
            SaveTimeText(rec.SaveTime),          pair(rec.StartDifficulty, rec.Difficulty),
            pair(rec.StartCredits, rec.Credits)};
}

TfmLoad::TfmLoad(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::TfmLoad>()) {
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui_->bnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->bnDelete, &QPushButton::clicked, this, [this] { bnDeleteClick(); });
    // The grid counts rows from 0 and the handler from 1, hence row + 1.
    connect(ui_->StringGrid1, &QTableWidget::currentCellChanged, this,
            [this](int row, int column) { StringGrid1SelectCell(column, row + 1); });
    connect(ui_->StringGrid1, &QTableWidget::cellDoubleClicked, this,
            [this] { StringGrid1DblClick(); });
    FormCreate();
}

TfmLoad::~TfmLoad() = default;

QTableWidget* TfmLoad::StringGrid1() const {
    return ui_->StringGrid1;
}

QPushButton* TfmLoad::bnOK() const {
    return ui_->bnOK;
}

QPushButton* TfmLoad::bnDelete() const {
    return ui_->bnDelete;
}

void TfmLoad::FormCreate() {
    FillSaveList();
    selectFirstRow();
}

void TfmLoad::selectFirstRow() {
    {
        // With signals blocked, setCurrentCell cannot reach the handler. The handler is then
        // called directly, so the buttons are updated even when the current cell did not change.
        const QSignalBlocker quiet(ui_->StringGrid1);
        ui_->StringGrid1->setCurrentCell(0, 0);
    }
    StringGrid1SelectCell(0, 1);
}

void TfmLoad::setRow(int row, const QStringList& cells) {
    QTableWidget* grid = ui_->StringGrid1;
    for (int c = 0; c < grid->columnCount(); ++c) {
        // Cells missing from the list are written as empty text, so an empty list blanks the whole
        // row.
        const QString text = c < cells.size() ? cells[c] : QString();
        grid->setItem(row - 1, c, new QTableWidgetItem(text));
    }
}

void TfmLoad::FillSaveList() {
    QTableWidget* grid = ui_->StringGrid1;
    const QSignalBlocker quiet(grid);
    // At least one row is kept even with no saves, and row 1 is blanked so no entry from the
    // previous fill remains.
    grid->setRowCount(1);
    grid->setHorizontalHeaderLabels(GridHeader.split(QStringLiteral("\r\n")));
    setRow(1, {});
    SaveCount = 0;
    const QDir folder(ResolveGameFile(SaveFolder));
    if (folder.exists()) {
        // Sorted by name regardless of case; hidden and system files are listed as well.
        QDir listing(folder.path(), QStringLiteral("*.sav"), QDir::Name | QDir::IgnoreCase,
                     QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : listing.entryList()) AddSaveRow(SavePrefix + name);
    }
    // Shrinks away rows left over from a longer earlier list, but never below one row.
    grid->setRowCount(std::max(SaveCount, 1));
    fitColumns();
}

// Every column keeps at least the form's width and grows to show its texts whole (credits such
// as "16959/16959" would be cut).
void TfmLoad::fitColumns() {
    QTableWidget* grid = ui_->StringGrid1;
    for (int c = 0; c < grid->columnCount(); ++c) {
        int width =
            std::max(ColumnWidths[std::size_t(c)], grid->horizontalHeader()->sectionSizeHint(c));
        // The grid line, when shown, takes one more pixel.
        for (int r = 0; r < grid->rowCount(); ++r)
            width = std::max(width, grid->sizeHintForIndex(grid->model()->index(r, c)).width() +
                                        (grid->showGrid() ? 1 : 0));
        grid->setColumnWidth(c, width);
    }
}

void TfmLoad::AddSaveRow(const QString& path) {
    TSaveRecord rec;
    // An unreadable file is skipped and takes no number, so the numbers stay consecutive.
    if (!ReadSaveFile(path, rec)) return;
    ++SaveCount;
    QTableWidget* grid = ui_->StringGrid1;
    if (grid->rowCount() < SaveCount) grid->setRowCount(SaveCount);
    setRow(SaveCount, SaveRowTexts(SaveCount, path, rec));
}

void TfmLoad::StringGrid1SelectCell(int, int row) {
    // Column 1 holds the path. A missing item, as in the blank row, leaves SelectedFile empty,
    // which disables both buttons.
    const QTableWidgetItem* cell = ui_->StringGrid1->item(row - 1, 1);
    SelectedFile = cell ? cell->text() : QString();
    ui_->bnOK->setEnabled(!SelectedFile.isEmpty());
    ui_->bnDelete->setEnabled(!SelectedFile.isEmpty());
}

void TfmLoad::bnDeleteClick() {
    // If the file cannot be removed, the list and the selection stay as they are.
    if (!QFile::remove(ResolveGameFile(SelectedFile))) return;
    FillSaveList();
    selectFirstRow();
}

void TfmLoad::StringGrid1DblClick() {
    accept();
}

}  // namespace tank
