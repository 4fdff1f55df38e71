// Feeds arbitrary bytes to a hosting session as one joined and one unknown machine would send
// them: the host keeps at most four machines, valid ids, and keeps running.
#include "platform/dx/Play.h"
#include "tests/fuzz/session/FuzzLink.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform::dx;
    EnsureApplication();

    TFrameReader reader;
    std::vector<TFrame> frames;
    reader.Feed(reinterpret_cast<const char*>(data), size, frames);
    for (const TFrame& f : frames)
        if (std::size_t(f.Payload.size()) + 1 > MaxFrameLength) std::abort();

    const QByteArray appId = FuzzSessionId();
    TDXPlay host(appId);
    host.SetDispatch(true);
    host.OnMessage = [](TPlayerId from, const std::uint8_t*, std::size_t n) {
        if (!ValidPlayerId(from) || n < MinMessageSize) std::abort();
    };
    host.HostLinks("host");
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (bool joined : {true, false}) {
        auto link = std::make_unique<FuzzLink>();
        FuzzLink* raw = link.get();
        host.Accept(std::move(link));
        if (joined && raw->OnBytes) raw->OnBytes(EncodeFrame(TFrameType::Hello, appId + "peer"));
        // The link may be gone after any frame; its callbacks are cleared from the event loop.
        if (raw->OnBytes) raw->OnBytes(bytes);
        QCoreApplication::processEvents();
    }
    // Timers of gone objects are deleted later; outside a running loop that needs asking.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (host.Players().size() > MaxPlayers) std::abort();
    for (const TPlayerInfo& p : host.Players())
        if (!ValidPlayerId(p.Id) || p.Name.size() > MaxNameBytes) std::abort();
    return 0;
}
