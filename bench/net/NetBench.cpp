// A host with three clients over loopback TCP at full speed: each frame goes out as soon as every
// client acknowledged the last one. The host's frames carry what a busy stage sends: 60 sprites
// (a fifth of them texts, a third stretched or rotated), 12 changed cells and 2 sounds. Prints
// frames per second, bytes per frame per client and the host's CPU time per frame (its thread's
// time inside frame building, sending and the handling of what the clients send back).

#include "tank/game/net/NetRoles.h"
#include "tank/game/sprites/Random.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

using namespace tank;

namespace {

const QByteArray AppId("tank-net-bench-i");

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

const char* const Words[] = {"1UP", "2UP", "HI-SCORE", "STAGE 12", "PAUSE", "GAME OVER"};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    constexpr int Frames = 20000;
    TRandom random(99);

    platform::dx::TDXPlay hostPlay(AppId);
    TNetHost host(hostPlay);
    std::array<std::uint8_t, NetMapBlock> ground{};
    host.OnPrepare = [&](TMsgServer& s, int kind) {
        if (kind == MSG_CHANGES) {
            for (int k = 0; k < 12; ++k) {
                const int cell = random.Random(NetMapBlock);
                ground[std::size_t(cell)] = std::uint8_t(random.Random(8));
                s.Add_MapChange({std::uint8_t(cell / NetRows), std::uint8_t(cell % NetRows),
                                 ground[std::size_t(cell)]});
            }
        } else if (kind == MSG_SPRITES) {
            for (int k = 0; k < 60; ++k) {
                TNetSprite sp;
                sp.X = std::int16_t(random.Random(640));
                sp.Y = std::int16_t(random.Random(480));
                sp.ImageIndex = std::uint16_t(random.Random(32));
                sp.Pattern = std::uint16_t(random.Random(64));
                sp.Extended = random.Random(3) == 0;
                if (random.Random(5) == 0) {
                    sp.IsText = 1;
                    sp.Pattern = std::uint16_t(s.Get_TextIndex(Words[random.Random(6)]));
                }
                if (k % 2)
                    s.Add_FGSprite(sp);
                else
                    s.Add_BGSprite(sp);
            }
        } else if (kind == MSG_SOUNDS) {
            s.Add_SoundData(std::uint16_t(random.Random(20)));
            s.Add_SoundData(std::uint16_t(random.Random(20)));
        }
    };
    double hostCpu = 0;
    const auto handler = hostPlay.OnMessage;
    hostPlay.OnMessage = [&](platform::dx::TPlayerId from, const std::uint8_t* d, std::size_t n) {
        const double t0 = threadSeconds();
        handler(from, d, n);
        hostCpu += threadSeconds() - t0;
    };
    hostPlay.SetDispatch(true);
    if (!hostPlay.HostTcp(QHostAddress::LocalHost, 0, "host")) return 1;

    struct Client {
        platform::dx::TDXPlay Play{AppId};
        TNetClient Net{Play};
        int Frames = 0;
        std::int64_t Bytes = 0;
        std::int64_t Messages = 0;
    };
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 3; ++i) {
        auto c = std::make_unique<Client>();
        Client* raw = c.get();
        c->Net.OnHostMessage = [raw](int kind) {
            if (kind != MSG_FRAME) return;
            ++raw->Frames;
            for (const auto* list :
                 {&raw->Net.MsgClient.BGSprites(), &raw->Net.MsgClient.FGSprites()})
                for (const TNetSprite& s : *list)
                    if (s.IsText) raw->Net.MsgClient.GetText(s.Pattern);
        };
        const auto inner = c->Play.OnMessage;
        c->Play.OnMessage = [raw, inner](platform::dx::TPlayerId from, const std::uint8_t* d,
                                         std::size_t n) {
            raw->Bytes += std::int64_t(n);
            ++raw->Messages;
            inner(from, d, n);
        };
        c->Play.SetDispatch(true);
        c->Play.JoinTcp("127.0.0.1", hostPlay.Port(), "client");
        clients.push_back(std::move(c));
    }
    QElapsedTimer wait;
    wait.start();
    while (host.ReadyClients().size() < 3 && wait.elapsed() < 10000)
        QCoreApplication::processEvents();
    if (host.ReadyClients().size() < 3) return 1;

    for (auto& c : clients) c->Bytes = c->Messages = 0;
    QElapsedTimer clock;
    clock.start();
    for (int frame = 0; frame < Frames; ++frame) {
        while (host.ReadyClients().size() < 3)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double t0 = threadSeconds();
        host.NetworkFrame(NetFrameThreshold(host.NetworkSpeed) + 1);
        hostCpu += threadSeconds() - t0;
    }
    while (clients[0]->Frames < Frames + 1 || clients[2]->Frames < Frames + 1)
        QCoreApplication::processEvents();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    std::int64_t bytes = 0, messages = 0;
    for (const auto& c : clients) bytes += c->Bytes, messages += c->Messages;
    std::printf("network frames: host + 3 clients over loopback TCP, %d frames at full speed\n",
                Frames);
    std::printf(
        "  per frame: 60 sprites (1/5 texts, 1/3 long entries), 12 cell changes, 2 sounds\n");
    std::printf("  frames per second        %.0f\n", Frames / seconds);
    std::printf(
        "  bytes per frame, client  %.0f in %.1f messages (each message adds 9 bytes of framing)\n",
        double(bytes) / 3 / Frames, double(messages) / 3 / Frames);
    std::printf("  host CPU per frame       %.1f us (frame building, sending, acks and input)\n",
                hostCpu / Frames * 1e6);
    return 0;
}
