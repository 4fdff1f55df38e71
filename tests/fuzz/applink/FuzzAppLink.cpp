// Feeds arbitrary bytes to the "AppLink.dat" reader; a file in the header form must write back
// to lines that read again to the same links.
#include "AppLink/AppLinkManager.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QStringList lines = TAppLinkManager::ReadLines(QByteArrayView(data, size));
    TAppLinkManager manager;
    QString errorText;
    if (!manager.FromLines(lines, errorText)) return 0;
    (void)manager.FindMatch(QStringLiteral("/usr/bin/notepad"));
    if (lines.front() != QLatin1String("AppLinkData")) return 0;
    TAppLinkManager again;
    if (!again.FromLines(manager.ToLines(), errorText) || again.ToLines() != manager.ToLines()) {
        std::abort();
    }
    return 0;
}
