// A network game under attack, each machine a process of its own with its game window on one X
// display: the host, two honest clients, and a rogue. The rogue joins and floods pings, text
// requests (each asking for 200 texts) and chat to everybody (which the host relays), first never
// reading anything for the flood's length (60 s unless given), then again as long while reading
// what it is sent; cut off, it joins again at once. Then it floods only chat to everybody, never
// reading, for 25 s, while honest client b is stopped (SIGSTOP) from 5 s to 15 s into it, as a
// paused process or a stalled line would be. Then it opens and abandons connections from
// 127.0.0.2 as fast as it can for 20 s, never more than 400 open, while one more machine joins
// and leaves 13 times. Then one more machine sends 10,000 lines of chat, as fast as the host
// relays one machine's chat, while the host has its chat window open with the history shown.
// Prints, for each phase, the host's memory (at its
// start, its peak, at its end) and drawn frames per second, and each honest client's frames per
// second and longest gap between two frames; which machines the host cut and when; how long each
// join took during the churn.
//
// net_flood_bench [flood seconds]    (starts under its own Xvfb when there is no DISPLAY)

#include "BenchSupport.h"
#include "tank/forms/InputBoxFm.h"
#include "tank/forms/Main.h"
#include "tank/game/net/NetRoles.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tank;
namespace dx = platform::dx;

namespace {

constexpr quint16 Port = 47931;
constexpr int ChatLines = 10000;
// The relay flood, and client b's pause inside it.
constexpr qint64 RelayMs = 25000, PauseFrom = 5000, PauseMs = 10000;
constexpr qint64 ChurnMs = 20000;
constexpr int ChurnOpen = 400, Joins = 13;

struct Phase {
    const char* Name;
    qint64 From, To;  // milliseconds after the start
    // A rogue hangs up a second before its phase ends, so that the next one finds its place.
    qint64 HangUp() const { return To - 1000; }
};

enum { Quiet, Deaf, Reading, Relay, Churn, Chat, PhaseCount };

// The schedule every process is given: the start (ms since the epoch) and the flood's length.
struct Schedule {
    qint64 Start = 0;
    int FloodSeconds = 60;

    qint64 Now() const { return QDateTime::currentMSecsSinceEpoch() - Start; }
    qint64 Joined() const { return 6000; }  // the clients are in
    std::array<Phase, PhaseCount> Phases() const {
        const qint64 flood = qint64(FloodSeconds) * 1000, quiet = Joined() + 8000;
        const qint64 relay = quiet + 2 * flood, churn = relay + RelayMs;
        const qint64 chat = churn + ChurnMs + 3000;
        return {{{"quiet", Joined(), quiet},
                 {"deaf rogue", quiet, quiet + flood},
                 {"reading rogue", quiet + flood, relay},
                 {"relay flood", relay, churn},
                 {"churn", churn, churn + ChurnMs},
                 {"chat", chat, chat + 20000}}};
    }
    Phase Get(int i) const { return Phases()[std::size_t(i)]; }
    qint64 End() const { return Phases().back().To; }
    qint64 PauseStart() const { return Get(Relay).From + PauseFrom; }
    qint64 PauseEnd() const { return PauseStart() + PauseMs; }
};

// Kilobytes of the process now.
long rssKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long kb = 0;
    while (status >> key)
        if (key == "VmRSS:") status >> kb;
    return kb;
}

// Never early, as a coarse timer over a long wait would be by seconds.
void at(const Schedule& s, qint64 when, const std::function<void()>& what) {
    QTimer::singleShot(int(std::max<qint64>(0, when - s.Now())), Qt::PreciseTimer, what);
}

void waitUntil(const Schedule& s, qint64 when, const std::function<bool()>& done = {}) {
    while (s.Now() < when && !(done && done())) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

// Joins the session as `name`, trying again while the host is not there yet.
bool join(const Schedule& s, dx::TDXPlay& play, const std::string& name, qint64 deadline) {
    while (s.Now() < deadline) {
        int answer = 0;
        play.OnJoined = [&](bool ok, dx::TJoinFailure) { answer = ok ? 1 : -1; };
        play.JoinTcp(QStringLiteral("127.0.0.1"), Port, name);
        waitUntil(s, deadline, [&] { return answer != 0; });
        play.OnJoined = nullptr;
        if (answer == 1) return true;
        waitUntil(s, s.Now() + 200);
    }
    return false;
}

QByteArray u32(std::uint32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char(v >> (8 * i));
    return b;
}

// ---- host ----

int runHost(const Schedule& s) {
    dx::TDXPlay play(NetApplicationId());
    if (!play.HostTcp(QHostAddress::LocalHost, Port, "host")) return 1;
    TfmMain game(nullptr, gmHost, &play);
    game.show();
    std::vector<std::pair<qint64, long>> rss;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { rss.emplace_back(s.Now(), rssKb()); });
    sampler.start(50);
    int chatSeen = 0;
    qint64 lastChat = 0;
    const auto chat = game.Session->Host()->OnChatLine;
    game.Session->Host()->OnChatLine = [&](const TChatLine& line) {
        if (line.Sender == "来自：chatter") ++chatSeen, lastChat = s.Now();
        chat(line);
    };
    std::vector<std::pair<std::string, qint64>> left;
    const auto leaving = game.Session->Host()->OnPlayerLeft;
    game.Session->Host()->OnPlayerLeft = [&](const dx::TPlayerInfo& p) {
        left.emplace_back(p.Name, s.Now());
        leaving(p);
    };
    std::array<std::pair<int, int>, PhaseCount> frames{};
    for (int i = 0; i < int(frames.size()); ++i) {
        at(s, s.Get(i).From, [&, i] { frames[std::size_t(i)].first = game.FrameCount; });
        at(s, s.Get(i).To, [&, i] { frames[std::size_t(i)].second = game.FrameCount; });
    }
    // The user opens the chat window (F12) and its history (F12 there), and leaves both open.
    at(s, s.Get(Chat).From - 1000, [&] {
        QTimer::singleShot(200, [&] {
            if (game.ChatWindow && !game.ChatWindow->fbShowHistory()->isChecked())
                game.ChatWindow->fbShowHistory()->click();
        });
        game.SendChat();
    });
    at(s, s.End(), [&] {
        if (game.ChatWindow) game.ChatWindow->reject();
        QTimer::singleShot(0, [] { QApplication::quit(); });
    });
    QApplication::exec();

    std::printf("host: network speed %d (a frame when more than %d game time units passed)\n",
                game.NetworkSpeed, NetFrameThreshold(game.NetworkSpeed));
    for (int i = 0; i < int(frames.size()); ++i) {
        const Phase p = s.Get(i);
        long first = 0, peak = 0, last = 0;
        for (const auto& [t, kb] : rss) {
            if (t < p.From || t >= p.To) continue;
            if (first == 0) first = kb;
            peak = std::max(peak, kb);
            last = kb;
        }
        const auto& [f0, f1] = frames[std::size_t(i)];
        std::printf(
            "host %-13s memory %ld KB at its start, %ld KB at its peak, %ld KB at its end; "
            "%.0f frames/s drawn\n",
            p.Name, first, peak, last, (f1 - f0) * 1000.0 / double(p.To - p.From));
    }
    for (const int i : {Deaf, Reading, Relay}) {
        const Phase p = s.Get(i);
        std::vector<qint64> drops;
        for (const auto& [name, t] : left)
            if (name == "rogue" && t >= p.From && t < p.HangUp()) drops.push_back(t - p.From);
        if (drops.empty())
            std::printf("host kept the %s until it hung up\n", p.Name);
        else
            std::printf("host dropped the %s %zu times, first %.1f s into its flood\n", p.Name,
                        drops.size(), double(drops.front()) / 1000.0);
    }
    const auto phases = s.Phases();
    for (const char* honest : {"a", "b"}) {
        // Every machine leaves at the end.
        const auto cut = std::find_if(left.begin(), left.end(), [&](const auto& entry) {
            return entry.first == honest && entry.second < s.End();
        });
        if (cut == left.end()) {
            std::printf("host kept client %s all along\n", honest);
            continue;
        }
        const auto phase = std::find_if(phases.begin(), phases.end(),
                                        [&](const Phase& p) { return cut->second < p.To; });
        std::printf("host cut client %s %.1f s into the %s\n", honest,
                    double(cut->second - phase->From) / 1000.0, phase->Name);
    }
    std::printf(
        "host chat: %d of %d lines shown, the last %.1f s after the first was sent, the "
        "history open: %s\n",
        chatSeen, ChatLines, double(lastChat - s.Get(Chat).From) / 1000.0,
        game.ChatWindow && game.ChatWindow->fbShowHistory()->isChecked() ? "yes" : "no");
    return 0;
}

// ---- an honest client ----

int runClient(const Schedule& s, const QString& name) {
    dx::TDXPlay play(NetApplicationId());
    if (!join(s, play, name.toStdString(), s.Joined())) return 1;
    TfmMain game(nullptr, gmClient, &play);
    game.show();
    std::vector<qint64> frames;
    const auto handle = game.Session->Client()->OnHostMessage;
    game.Session->Client()->OnHostMessage = [&](int kind) {
        handle(kind);
        if (kind == MSG_FRAME) frames.push_back(s.Now());
    };
    at(s, s.End(), [] { QApplication::quit(); });
    QApplication::exec();
    for (const Phase& p : s.Phases()) {
        qint64 previous = p.From, gap = 0, gapAt = p.From;
        int n = 0;
        for (qint64 t : frames) {
            if (t < p.From || t >= p.To) continue;
            if (t - previous > gap) gap = t - previous, gapAt = previous;
            previous = t;
            ++n;
        }
        if (p.To - previous > gap) gap = p.To - previous, gapAt = previous;
        std::printf("client %s %-13s %5.1f frames/s, longest gap %lld ms (%.1f s into it)\n",
                    qPrintable(name), p.Name, n * 1000.0 / double(p.To - p.From),
                    static_cast<long long>(gap), double(gapAt - p.From) / 1000.0);
    }
    if (name == QLatin1String("b")) {
        const auto resumed = std::lower_bound(frames.begin(), frames.end(), s.PauseEnd());
        if (resumed == frames.end())
            std::printf("client b had no frame after its pause\n");
        else
            std::printf(
                "client b, stopped %lld s in the relay flood: its next frame %lld ms "
                "after it went on\n",
                static_cast<long long>(PauseMs / 1000),
                static_cast<long long>(*resumed - s.PauseEnd()));
    }
    return 0;
}

// ---- the rogue ----

enum { NoHost = -1, Refused = -2 };

// Joins under a plain socket and waits for the host's answer: the socket, or NoHost, or Refused
// when the session is full (as it is while the host still takes what the rogue's last link sent
// before it was cut). A machine that does not read keeps a small receive window, so that what the
// host sends it waits on the host's side.
int joinRaw(bool reading) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int small = 4096;
    if (!reading) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(Port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return NoHost;
    }
    const QByteArray hello = dx::EncodeFrame(dx::TFrameType::Hello, NetApplicationId() + "rogue");
    ::send(fd, hello.constData(), std::size_t(hello.size()), MSG_NOSIGNAL);
    const timeval patience{dx::JoinTimeoutMs / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    dx::TFrameReader reader;
    std::vector<dx::TFrame> answer;
    char byte = 0;
    while (answer.empty() && ::recv(fd, &byte, 1, 0) == 1) reader.Feed(&byte, 1, answer);
    if (!answer.empty() && answer.front().Type == dx::TFrameType::Welcome) return fd;
    ::close(fd);
    return answer.empty() ? NoHost : Refused;
}

struct Flooded {
    std::int64_t Taken = 0;  // bytes the host took
    int Dropped = 0;         // times the host cut it off
    int Refused = 0;         // times it found the session full
};

// What the rogue sends over and over, all to everybody, so the host takes the requests and relays
// the chat: pings, text requests and chat, or tiny chat frames only.
QByteArray floodBurst(bool chatOnly) {
    QByteArray request(2 + 400, '\0');
    request[0] = char(MSG_TEXTREQUEST);
    request[1] = char(200);
    for (int i = 0; i < 200; ++i) request[2 + 2 * i] = char(i);
    const QByteArray chat = QByteArray(1, char(MSG_CHAT)) + QByteArray(5, '\0') + "flood!";
    QByteArray burst;
    for (int i = 0; i < 50; ++i) {
        if (!chatOnly) {
            burst += dx::EncodeFrame(dx::TFrameType::Ping, "ping");
            burst += dx::EncodeFrame(dx::TFrameType::Data, u32(0) + request);
        }
        burst += dx::EncodeFrame(dx::TFrameType::Data, u32(0) + chat);
    }
    return burst;
}

// Floods the phase long; what the host sends is read only when `reading`. Cut off, it joins
// again at once and goes on, so that the host stands the flood the whole phase.
Flooded flood(const Schedule& s, const Phase& phase, const QByteArray& burst, bool reading) {
    Flooded result;
    const auto rejoin = [&] {
        int fd = joinRaw(reading);
        for (; fd == Refused && s.Now() < phase.HangUp(); fd = joinRaw(reading)) {
            ++result.Refused;
            usleep(100000);
        }
        return fd;
    };
    int fd = rejoin();
    qsizetype at = 0;  // into the burst: the stream stays whole
    std::vector<char> sink(65536);
    while (fd >= 0 && s.Now() < phase.HangUp()) {
        const ssize_t n = ::send(fd, burst.constData() + at, std::size_t(burst.size() - at),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            ::close(fd);
            ++result.Dropped;
            fd = rejoin();
            at = 0;
            continue;
        }
        if (n > 0) {
            result.Taken += n;
            at = (at + n) % burst.size();
        }
        while (reading && ::recv(fd, sink.data(), sink.size(), MSG_DONTWAIT) > 0) {
        }
        if (n <= 0) usleep(1000);  // the host takes no more now
    }
    if (fd == NoHost)
        result.Taken = -1;
    else if (fd >= 0)
        ::close(fd);
    return result;
}

// Opens connections from 127.0.0.2 as fast as it can and abandons them, never more than
// ChurnOpen open at once; the connections opened.
long churn(const Schedule& s, const Phase& phase) {
    sockaddr_in from{}, to{};
    from.sin_family = to.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1);
    to.sin_port = htons(Port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::deque<int> open;
    long opened = 0;
    while (s.Now() < phase.HangUp()) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (fd >= 0) {
            // The port is chosen at the connection, where one still closing may be used again.
            const int late = 1;
            ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &late, sizeof late);
            if (::bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) == 0) {
                ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
                ++opened;
            }
            open.push_back(fd);
        }
        if (open.size() > std::size_t(ChurnOpen) || (fd < 0 && !open.empty())) {
            ::close(open.front());
            open.pop_front();
        }
    }
    for (const int fd : open) ::close(fd);
    return opened;
}

int runRogue(const Schedule& s) {
    for (const int i : {Deaf, Reading, Relay}) {
        const Phase p = s.Get(i);
        waitUntil(s, p.From);
        const Flooded f = flood(s, p, floodBurst(i == Relay), i == Reading);
        if (f.Taken < 0) return 1;
        std::printf(
            "rogue %s: the host took %.1f MB of what it sent in %.0f s and cut it off %d "
            "times (it joined again each time); %d joins found the session full\n",
            p.Name, double(f.Taken) / 1e6, double(p.HangUp() - p.From) / 1000.0, f.Dropped,
            f.Refused);
    }
    const Phase p = s.Get(Churn);
    waitUntil(s, p.From);
    const long opened = churn(s, p);
    std::printf(
        "rogue churn: %ld connections opened and abandoned from 127.0.0.2 in %.0f s, at "
        "most %d open at once\n",
        opened, double(p.HangUp() - p.From) / 1000.0, ChurnOpen);
    return 0;
}

// ---- a machine that joins and leaves again and again while the rogue churns ----

int runJoiner(const Schedule& s) {
    const Phase phase = s.Get(Churn);
    std::vector<qint64> took;
    for (int i = 0; i < Joins; ++i) {
        waitUntil(s, phase.From + 2000 + i * (phase.HangUp() - phase.From - 4000) / Joins);
        dx::TDXPlay play(NetApplicationId());
        int answer = 0;
        const qint64 start = s.Now();
        play.OnJoined = [&](bool ok, dx::TJoinFailure) { answer = ok ? 1 : -1; };
        play.JoinTcp(QStringLiteral("127.0.0.1"), Port, "joiner");
        waitUntil(s, start + dx::JoinTimeoutMs + 1000, [&] { return answer != 0; });
        if (answer == 1) took.push_back(s.Now() - start);
        play.Close();
    }
    std::sort(took.begin(), took.end());
    std::printf("joiner during the churn (from 127.0.0.1): %zu of %d joins welcomed", took.size(),
                Joins);
    if (!took.empty())
        std::printf(", in %lld ms at the median and %lld ms at the most",
                    static_cast<long long>(took[took.size() / 2]),
                    static_cast<long long>(took.back()));
    std::printf(" (the join's deadline is %d ms)\n", dx::JoinTimeoutMs);
    return 0;
}

// ---- a machine that sends 10,000 lines of chat as fast as the host relays them ----

int runChatter(const Schedule& s) {
    const Phase phase = s.Get(Chat);
    waitUntil(s, phase.From - 2000);
    dx::TDXPlay play(NetApplicationId());
    play.SetDispatch(true);
    if (!join(s, play, "chatter", phase.From)) return 1;
    waitUntil(s, phase.From);
    TMsgClient chat;
    int sent = 0;
    // A line goes out to two machines in 48 bytes: 16 of them a round keep within what the host
    // relays for one machine, so that it is not dropped as one that floods.
    QTimer pump;
    pump.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pump, &QTimer::timeout, [&] {
        for (int i = 0; i < 16 && sent < ChatLines; ++i, ++sent) {
            chat.ChatText = "line " + std::to_string(sent);
            const TMsgBytes bytes = chat.BuildChat();
            play.Send(dx::AllPlayers, bytes.data(), bytes.size());
        }
        if (sent == ChatLines) pump.stop();
    });
    pump.start(dx::RoundMs);
    at(s, s.End(), [] { QApplication::quit(); });
    QApplication::exec();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::EnsureDisplay(argc, argv)) return 1;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ferrobrand"));
    const QStringList args = app.arguments();
    Schedule s;
    if (args.size() == 5 && args[1] == QLatin1String("--role")) {
        s.Start = args[3].toLongLong();
        s.FloodSeconds = args[4].toInt();
        QDir::setCurrent(QStringLiteral(TANK_FOLDER));
        const QString role = args[2];
        if (role == QLatin1String("host")) return runHost(s);
        if (role == QLatin1String("rogue")) return runRogue(s);
        if (role == QLatin1String("chatter")) return runChatter(s);
        if (role == QLatin1String("joiner")) return runJoiner(s);
        return runClient(s, role);
    }
    s.FloodSeconds = args.size() >= 2 ? std::max(1, args[1].toInt()) : 60;
    s.Start = QDateTime::currentMSecsSinceEpoch() + 2000;
    std::printf(
        "network flood: a host and 2 clients, game windows of processes of their own on "
        "display %s; a rogue floods %d s never reading, then %d s reading; then chat only for "
        "%lld s never reading, client b stopped for %lld s of it; then it churns connections "
        "for %lld s while a machine joins %d times; then %d lines of chat with the host's "
        "history open. Load %s\n",
        qgetenv("DISPLAY").constData(), s.FloodSeconds, s.FloodSeconds,
        static_cast<long long>(RelayMs / 1000), static_cast<long long>(PauseMs / 1000),
        static_cast<long long>(ChurnMs / 1000), Joins, ChatLines, bench::LoadAverage().c_str());
    std::fflush(stdout);
    const std::array<const char*, 6> roles{"host", "a", "b", "rogue", "joiner", "chatter"};
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const char* role : roles) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--role"), QLatin1String(role), QString::number(s.Start),
                  QString::number(s.FloodSeconds)});
        processes.push_back(std::move(p));
    }
    // Client b stops as a paused process does, and goes on.
    const auto b = pid_t(processes[2]->processId());
    waitUntil(s, s.PauseStart());
    ::kill(b, SIGSTOP);
    waitUntil(s, s.PauseEnd());
    ::kill(b, SIGCONT);
    int failed = 0;
    for (std::size_t i = 0; i < processes.size(); ++i) {
        processes[i]->waitForFinished(int(s.End() + 30000));
        if (processes[i]->exitStatus() == QProcess::NormalExit && processes[i]->exitCode() == 0)
            continue;
        std::printf("%s failed (exit code %d)\n", roles[i], processes[i]->exitCode());
        ++failed;
    }
    std::printf("load at the end %s\n", bench::LoadAverage().c_str());
    return failed;
}
