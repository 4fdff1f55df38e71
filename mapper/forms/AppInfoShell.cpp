/*
 * Opens the target as the desktop shell would open it.
 */
#include "AppInfo.h"

#include "platform/desktop/Shell.h"

void TApplicationInfo::OpenWithShell(const QString& target) const {
    platform::desktop::openWithShell(target);
}
