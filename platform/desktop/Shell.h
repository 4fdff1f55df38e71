#pragma once
// Opening a web address or a file with the user's preferred application.

#include <QString>
#include <QUrl>

namespace platform::desktop {

// A target with a scheme of two or more letters is an address; anything else is a file path
// ("\" read as "/"), made absolute against the current folder.
QUrl shellUrl(const QString& target);

// Needs a running QGuiApplication; returns whether the desktop accepted the request.
bool openWithShell(const QString& target);

}  // namespace platform::desktop
