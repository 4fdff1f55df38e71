#include "tank/forms/MessageBoxes.h"

#include "platform/files/RegularFile.h"
#include "tank/game/CommonDM.h"
#include "tools/tankdata/ImageListFormat.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>

namespace tank {

namespace {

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
