/*
 * Helpers for the program's message boxes: a translator that gives Qt's standard buttons Chinese
 * names, the text for a file that could not be written, and a start-up check that the game's
 * pictures can be found. A failed write's reason is matched as exact text against a table, built
 * once on first use, that pairs the system's and the file layer's reason texts with the game's own
 * words; any other text becomes a general reason.
 */
#include "tank/forms/MessageBoxes.h"

#include "platform/files/RegularFile.h"
#include "platform/ini/IniFile.h"
#include "tank/game/files/ImageListFormat.h"
#include "tank/game/loop/CommonDM.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTranslator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace tank {

namespace {

// Qt names the standard buttons through its translations; these are the names it asks for.
class TChineseButtons : public QTranslator {
public:
    using QTranslator::QTranslator;
    // No file is loaded, so the base class would call this translator empty; it answers from its
    // own table instead.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*,
                      int) const override {
        const std::string_view where(context ? context : "");
        // Only the theme contexts that name the standard buttons are answered; an empty result
        // leaves Qt's own text for every other string.
        if (where != "QPlatformTheme" && where != "QGnomeTheme") return {};
        // Each name is listed with and without its ampersand; the Chinese names carry no shortcut
        // letter.
        static const std::map<std::string_view, const char*> names{
            {"OK", "确定"}, {"&OK", "确定"},    {"&Yes", "是"},
            {"&No", "否"},  {"Cancel", "取消"}, {"&Cancel", "取消"},
        };
        const auto name = names.find(sourceText ? sourceText : "");
        return name == names.end() ? QString() : QString::fromUtf8(name->second);
    }
};

// The reasons a write commonly fails, in the system's words as the writers report them (its error
// texts, the refusal of a file past its limit or of a save that would pass it) and in the game's.
const std::vector<std::pair<QString, QString>>& writeFailureReasons() {
    using platform::files::FileContent;
    using platform::ini::IniFile;
    static const std::vector<std::pair<QString, QString>> reasons = [] {
        std::vector<std::pair<QString, QString>> table;
        // The system's text for each code, in the local encoding, is what a writer reports;
        // several codes share one game reason, e.g. EACCES and EPERM give the same one.
        for (const auto& [code, text] : {std::pair{EACCES, "没有写入权限"},
                                         {EPERM, "没有写入权限"},
                                         {ENOENT, "文件夹不存在"},
                                         {ENOTDIR, "文件夹不存在"},
                                         {ENOSPC, "磁盘空间不足"},
                                         {EDQUOT, "磁盘空间不足"},
                                         {EROFS, "文件系统是只读的"},
                                         {EFBIG, "文件太大"}})
            table.emplace_back(QString::fromLocal8Bit(std::strerror(code)),
                               QString::fromUtf8(text));
        // MaxFileSize >> 20 gives whole megabytes, rounded down: a limit of 3145728 bytes reads 3.
        table.emplace_back(
            platform::files::refusalReason(FileContent::ReadResult::TooLarge, IniFile::MaxFileSize),
            QStringLiteral("文件大于 %1 MB").arg(IniFile::MaxFileSize >> 20));
        table.emplace_back(
            platform::files::refusalReason(FileContent::ReadResult::NotAFile, IniFile::MaxFileSize),
            QStringLiteral("不是普通文件"));
        table.emplace_back(
            platform::files::pastReadLimitReason(IniFile::MaxFileSize),
            QStringLiteral("保存后文件将大于 %1 MB").arg(IniFile::MaxFileSize >> 20));
        return table;
    }();
    return reasons;
}

// The first of the game's picture files the working folder lacks, or an empty text.
QString missingPicture() {
    // A list that cannot be opened as a regular file or does not parse counts as missing; the menu
    // picture is checked only once the list is good.
    const QString list = QStringLiteral("Res/ImageList.txt");
    QFile file;
    if (!platform::files::openRegularFile(file, ResolveGameFile(list)) ||
        !tankdata::parseImageList(file.readAll()).ok())
        return list;
    const QString menu = QStringLiteral("Res/ModeSelect.png");
    return LoadPicture(menu).isNull() ? menu : QString();
}

}  // namespace

// The QPointer turns null if the application deletes the translator along with itself, so a later
// application gets a fresh one; a second call on the same one does nothing.
void InstallChineseButtons() {
    static QPointer<TChineseButtons> installed;
    if (installed || !QCoreApplication::instance()) return;
    installed = new TChineseButtons(QCoreApplication::instance());
    QCoreApplication::installTranslator(installed);
}

// The error must equal a table text exactly, e.g. the strerror text of ENOSPC gives the disk-full
// reason; anything else, an empty error included, gives the general one.
QString WriteFailureText(const QString& fileName, const QString& error, bool fileKept) {
    const auto known = std::find_if(writeFailureReasons().begin(), writeFailureReasons().end(),
                                    [&](const auto& reason) { return reason.first == error; });
    const QString reason =
        known == writeFailureReasons().end() ? QStringLiteral("写入时发生错误") : known->second;
    QString text = QStringLiteral("无法写入文件 %1：%2。").arg(fileName, reason);
    if (fileKept) text += QStringLiteral("\n原有的文件保持不变。");
    return text;
}

void ShowWriteFailure(QWidget* parent, const QString& fileName, const QString& error,
                      bool fileKept) {
    QMessageBox::warning(parent, QStringLiteral("保存失败"),
                         WriteFailureText(fileName, error, fileKept));
}

// An empty result means every checked file was found; the box has no parent window.
bool GamePicturesFound() {
    const QString missing = missingPicture();
    if (missing.isEmpty()) return true;
    const QString folder = QDir::toNativeSeparators(QDir::currentPath());
    qCritical(
        "tank: the game's pictures are not in %s (%s is missing); start tank in the folder "
        "that holds its data",
        qUtf8Printable(folder), qUtf8Printable(missing));
    QMessageBox::critical(nullptr, QStringLiteral("找不到游戏的图片"),
                          QStringLiteral("在文件夹 %1 中找不到游戏的图片（缺少 %2）。\n"
                                         "请在存放游戏数据的文件夹中启动本游戏。")
                              .arg(folder, QDir::toNativeSeparators(missing)));
    return false;
}

}  // namespace tank
