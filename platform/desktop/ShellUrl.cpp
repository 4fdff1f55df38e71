#include "platform/desktop/Shell.h"

#include <QDir>
#include <QRegularExpression>

namespace platform::desktop {

QUrl shellUrl(const QString& target) {
    // One letter before ":" is a drive, not a scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (scheme.match(target).hasMatch()) return QUrl(target, QUrl::TolerantMode);
    QString path = target;
    path.replace(u'\\', u'/');
    return QUrl::fromLocalFile(QDir::current().absoluteFilePath(path));
}

}  // namespace platform::desktop
