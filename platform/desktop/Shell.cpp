/*
 * Passes shellUrl's web or file URL to the desktop's default handler.
 */
#include "platform/desktop/Shell.h"

#include <QDesktopServices>

namespace platform::desktop {

bool openWithShell(const QString& target) {
    return QDesktopServices::openUrl(shellUrl(target));
}

}  // namespace platform::desktop
