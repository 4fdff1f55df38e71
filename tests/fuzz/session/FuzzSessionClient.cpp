// Feeds arbitrary bytes to a joining machine as a rogue host would send them, once from the start
// and once after a good welcome, with the game's client side listening: the machine keeps at most
// four players with valid ids and bounded names, hands on only whole messages from valid ids, and
// keeps running.
#include "platform/dx/Play.h"
#include "tank/game/net/NetRoles.h"
#include "tests/fuzz/session/FuzzLink.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

QByteArray u32(std::uint32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char(v >> (8 * i));
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform::dx;
    EnsureApplication();

    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray welcome =
        EncodeFrame(TFrameType::Welcome,
                    u32(7) + u32(9) + char(2) + u32(7) + char(1) + "c" + u32(9) + char(1) + "h");
    for (bool welcomed : {false, true}) {
        TDXPlay play(tank::NetApplicationId());
        tank::TNetClient client(play);
        play.SetDispatch(true);
        const auto heard = play.OnMessage;
        play.OnMessage = [&](TPlayerId from, const std::uint8_t* d, std::size_t n) {
            if (!ValidPlayerId(from) || n < MinMessageSize || n > MaxMessageSize) std::abort();
            heard(from, d, n);
        };
        auto link = std::make_unique<FuzzLink>();
        FuzzLink* raw = link.get();
        play.JoinLink(std::move(link), "c");
        if (welcomed && raw->OnBytes) raw->OnBytes(welcome);
        // The link may be gone after any frame; its callbacks are cleared from the event loop.
        if (raw->OnBytes) raw->OnBytes(bytes);
        QCoreApplication::processEvents();
        if (play.Players().size() > MaxPlayers) std::abort();
        for (const TPlayerInfo& p : play.Players())
            if (!ValidPlayerId(p.Id) || p.Name.size() > MaxNameBytes) std::abort();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
