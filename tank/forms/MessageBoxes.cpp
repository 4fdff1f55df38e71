#include "tank/forms/MessageBoxes.h"

#include "platform/files/RegularFile.h"
#include "tank/game/files/ImageListFormat.h"
#include "tank/game/loop/CommonDM.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTranslator>

#include <map>
#include <string_view>

namespace tank {

namespace {

// Qt names the standard buttons through its translations; these are the names it asks for.
class TChineseButtons : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*,
                      int) const override {
        const std::string_view where(context ? context : "");
        if (where != "QPlatformTheme" && where != "QGnomeTheme") return {};
        static const std::map<std::string_view, const char*> names{
            {"OK", "确定"}, {"&OK", "确定"},    {"&Yes", "是"},
            {"&No", "否"},  {"Cancel", "取消"}, {"&Cancel", "取消"},
        };
        const auto name = names.find(sourceText ? sourceText : "");
        return name == names.end() ? QString() : QString::fromUtf8(name->second);
    }
};

// The first of the game's picture files the working folder lacks, or an empty text.
QString missingPicture() {
    const QString list = QStringLiteral("Res/ImageList.txt");
    QFile file;
    if (!platform::files::openRegularFile(file, ResolveGameFile(list)) ||
        !tankdata::parseImageList(file.readAll()).ok())
        return list;
    const QString menu = QStringLiteral("Res/ModeSelect.png");
    return LoadPicture(menu).isNull() ? menu : QString();
}

}  // namespace

void InstallChineseButtons() {
    static QPointer<TChineseButtons> installed;
    if (installed || !QCoreApplication::instance()) return;
    installed = new TChineseButtons(QCoreApplication::instance());
    QCoreApplication::installTranslator(installed);
}

void ShowWriteFailure(QWidget* parent, const QString& fileName, const QString& error) {
    QMessageBox::warning(parent, QStringLiteral("保存失败"),
                         QStringLiteral("无法写入文件 %1：%2\n原有的文件保持不变。")
                             .arg(QDir::toNativeSeparators(fileName), error));
}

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
