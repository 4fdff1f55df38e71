#include "tank/forms/MessageBoxes.h"

#include <QDir>
#include <QMessageBox>

namespace tank {

void ShowWriteFailure(QWidget* parent, const QString& fileName, const QString& error) {
    QMessageBox::warning(parent, QStringLiteral("保存失败"),
                         QStringLiteral("无法写入文件 %1：%2\n原有的文件保持不变。")
                             .arg(QDir::toNativeSeparators(fileName), error));
}

}  // namespace tank
