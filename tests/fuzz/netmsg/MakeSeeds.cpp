// Writes each message a host and a client of a game in play send, one a file, into the folder
// given.
#include "tests/fuzz/netmsg/GameMessages.h"

#include "tests/fuzz/SeedFolder.h"

int main(int argc, char** argv) {
    const auto folder = SeedFolder(argc, argv);
    if (!folder) return 1;
    for (const auto& [side, messages] : {std::pair{"host", fuzzseeds::HostMessages()},
                                         std::pair{"client", fuzzseeds::ClientMessages()}}) {
        for (const QByteArray& message : messages) {
            if (!WriteSeed(
                    *folder,
                    QStringLiteral("%1-%2.msg").arg(QLatin1String(side)).arg(int(message[0])),
                    message))
                return 1;
        }
    }
    return 0;
}
