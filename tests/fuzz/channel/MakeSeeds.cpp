// Writes what another program sends the mapper's channel, with the channel's own writer, into the
// folder given: each named message alone, and all of them on one connection.
#include "WindowMessages.h"
#include "platform/desktop/MessageChannel.h"

#include "tests/fuzz/SeedFolder.h"

int main(int argc, char** argv) {
    const auto folder = SeedFolder(argc, argv);
    if (!folder) return 1;
    QByteArray all;
    for (const platform::desktop::MessageName& name : MessageNames) {
        platform::desktop::WindowMessage message{name.value, 3, 65, {}};
        if (name.value == platform::desktop::CopyDataMessage)
            message = {name.value, 0, 0, QStringLiteral("赛车 2").toUtf8()};
        const auto line = platform::desktop::formatMessageLine(message);
        if (!line || !WriteSeed(*folder, QLatin1String(name.name), *line)) return 1;
        all += *line;
    }
    return WriteSeed(*folder, QStringLiteral("all.txt"), all) ? 0 : 1;
}
