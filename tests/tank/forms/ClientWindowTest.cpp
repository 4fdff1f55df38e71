// A client's game window against a host the test speaks for: how the game ends, what it draws
// between the host's frames.

#include "tank/forms/Main.h"
#include "tank/forms/ModeSelectFm.h"
#include "tank/forms/OptionFm.h"
#include "tank/game/sprites/DefineSpriteMaps.h"
#include "tests/support/EventLimit.h"
#include "tests/tank/forms/BoxWatcher.h"
#include "tests/tank/forms/LogCapture.h"
#include "tests/tank/forms/RawHost.h"
#include "tests/tank/forms/WhenModal.h"
#include "tests/tank/loop/WorkingFolderTest.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tank {
namespace {

QByteArray bytes(TMsgBytes message) {
    return QByteArray(reinterpret_cast<const char*>(message.data()), qsizetype(message.size()));
}

QByteArray versionMessage(std::int16_t minor) {
    TMsgServer server;
    server.SetVersion(1, minor, 2, 184);
    return bytes(server.BuildMessage(MSG_VERSION));
}

int chip(TChipsSprite& map, int layer, int col, int row) {
    map.SetLayer(layer);
    const int c = map.GetChip(col, row);
    map.SetLayer(0);
    return c;
}

// The host's line drops; back once the machine has seen it go and its window has answered that.
void dropLine(TRawHost& host, platform::dx::TDXPlay& play) {
    bool lost = false;
    play.OnSessionLost = [&lost, window = play.OnSessionLost] {
        if (window) window();
        lost = true;
    };
    host.Link->abort();
    EXPECT_TRUE(QTest::qWaitFor([&] { return lost; }, EventLimitMs));
    play.OnSessionLost = nullptr;
}

// Runs what the event loop has queued so far.
void drainEvents() {
    bool drained = false;
    QTimer::singleShot(0, [&] { drained = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return drained; }, EventLimitMs));
}

// A client whose host ends its game: with the options open, the options go, one box says why,
// and the window closes or stays to show the last picture.
TEST(ClientWindow, TheGameEndsWithItsMessage) {
    const QByteArray version = QByteArray::fromHex("01000100020002000000");
    const QByteArray kick = QByteArray("\x02\x01", 2) + u32(7) + QByteArray("\x01\x01\x01\x01", 4);
    struct Case {
        const char* name;
        QByteArray before;  // the host's messages once the game runs
        QByteArray ending;  // what the host then does; empty: the line drops
        QString text;
        bool closes;
    };
    const Case cases[] = {
        {"another version",
         {},
         TRawHost::FromHost(QByteArray::fromHex("01000100030000000000")),
         QStringLiteral("游戏主机的版本跟您的版本不一样。"),
         true},
        {"kicked", TRawHost::FromHost(version), TRawHost::FromHost(kick),
         QStringLiteral("游戏主机结束了您的游戏。"), true},
        {"the host quits", TRawHost::FromHost(version),
         platform::dx::EncodeFrame(platform::dx::TFrameType::Bye, {}),
         QStringLiteral("游戏主机已经退出，请按[ESC]退出游戏。"), false},
        {"the line drops",
         TRawHost::FromHost(version),
         {},
         QStringLiteral("跟游戏主机失去联系，请按[ESC]退出游戏。"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRawHost host;
        platform::dx::TDXPlay play(NetApplicationId());
        ASSERT_TRUE(host.Welcome(play));
        TfmMain game(nullptr, gmClient, &play);
        game.show();
        host.Write(c.before);
        const BoxWatcher watcher(&game);
        bool optionsShown = false;
        whenModal<TfmOption>([&](TfmOption& d) {
            optionsShown = true;
            if (c.ending.isEmpty())
                host.Link->abort();
            else
                host.Write(c.ending);
            // Without a box the options would stay open for good.
            if (!QTest::qWaitFor([&] { return !watcher.Boxes().empty(); }, EventLimitMs))
                d.reject();
        });
        QTest::keyClick(game.DXDraw, Qt::Key_F9);
        ASSERT_TRUE(optionsShown);
        ASSERT_EQ(watcher.Boxes().size(), 1u);
        const SeenBox& box = watcher.Boxes().front();
        EXPECT_EQ(box.Caption, QStringLiteral("游戏结束"));
        EXPECT_EQ(box.Icon, QMessageBox::Information);
        EXPECT_EQ(box.Text, c.text);
        EXPECT_FALSE(box.OptionsShown) << "the options close first";
        EXPECT_EQ(game.OptionDialog, nullptr);
        if (c.closes) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !game.isVisible(); }, EventLimitMs));
            EXPECT_TRUE(game.Session->Client()->ClientClosed);
        } else {
            // Whatever the window had queued has run: it still shows the last picture.
            drainEvents();
            EXPECT_TRUE(game.isVisible());
            EXPECT_FALSE(game.Session->Client()->ClientClosed);
        }
        // The line dropping after the host ended the game is no second ending.
        if (c.closes) dropLine(host, play);
        EXPECT_EQ(watcher.Boxes().size(), 1u) << "one box only";
    }
}

// The host's word that ends the game can be waiting when the window opens, as it is when the host
// answers the join at once: the window run as the menu runs it closes after its one box.
TEST(ClientWindow, AnEndingWaitingForTheWindowClosesIt) {
    const QByteArray kick =
        QByteArray("\x02\x01", 2) + u32(TRawHost::ClientId) + QByteArray("\x01\x01\x01\x01", 4);
    struct Case {
        const char* name;
        QByteArray messages;
        QString text;
    };
    const Case cases[] = {
        {"another version", TRawHost::FromHost(versionMessage(3)),
         QStringLiteral("游戏主机的版本跟您的版本不一样。")},
        {"kicked", TRawHost::FromHost(versionMessage(2)) + TRawHost::FromHost(kick),
         QStringLiteral("游戏主机结束了您的游戏。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRawHost host;
        platform::dx::TDXPlay play(NetApplicationId());
        ASSERT_TRUE(host.Welcome(play));
        // The answer to a ping comes once the machine has taken what came before it.
        host.Write(c.messages +
                   platform::dx::EncodeFrame(platform::dx::TFrameType::Ping, QByteArray(4, '\0')));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return host.Link->bytesAvailable() >= 9; }, EventLimitMs));

        const BoxWatcher watcher;
        TfmMain game(nullptr, gmClient, &play);
        bool stuck = false;
        QTimer::singleShot(EventLimit, &game, [&] {
            stuck = true;
            game.reject();
        });
        game.exec();
        EXPECT_FALSE(stuck) << "the window stayed open";
        dropLine(host, play);
        ASSERT_EQ(watcher.Boxes().size(), 1u);
        EXPECT_EQ(watcher.Boxes().front().Text, c.text);
    }
}

class ClientDrawing : public WorkingFolderTest {
protected:
    void SetUp() override {
        WorkingFolderTest::SetUp();
        ASSERT_TRUE(host.Welcome(play));
        game = std::make_unique<TfmMain>(nullptr, gmClient, &play);
        game->show();
        host.Send(versionMessage(2));
        server.SetFrameTime(20);
        frame = bytes(server.BuildMessage(MSG_FRAME));
    }
    void TearDown() override {
        game.reset();
        WorkingFolderTest::TearDown();
    }
    // The host's next frame, drawn.
    bool hostFrame() {
        const int drawn = game->ClientFrames + 1;
        host.Send(frame);
        return QTest::qWaitFor([&] { return game->ClientFrames == drawn; }, EventLimitMs);
    }
    QRgb shown(int x, int y) const { return game->DXDraw->Surface()->Image().pixel(x, y); }

    TRawHost host;
    platform::dx::TDXPlay play{NetApplicationId()};
    std::unique_ptr<TfmMain> game;
    TMsgServer server;
    QByteArray frame;
};

// The host tells a cell's fire once, when it starts; the flames move on with every frame drawn.
TEST_F(ClientDrawing, FiresBurnOnBetweenTheHostsMessages) {
    std::fill_n(server.GetMapCache1(), NetMapBlock, 255);
    std::fill_n(server.GetMapCache2(), NetMapBlock, 255);
    // Cell (5, 5): a players' fire on the ground and a neutral one on the walls.
    server.GetFireCache()[(5 - 1) * NetRows + (5 - 1)] = 0x05;
    host.Send(bytes(server.BuildMessage(MSG_MAP)));
    ASSERT_TRUE(hostFrame());
    const int ground = chip(*GroundMap, GroundFireLayer, 5, 5);
    const int wall = chip(*WallMap, WallFireLayer, 5, 5);
    ASSERT_GE(ground, 16);
    ASSERT_LE(ground, 23);
    ASSERT_GE(wall, 0);
    ASSERT_LE(wall, 7);
    // Two frames hold one even tick: one step through the group of eight.
    ASSERT_TRUE(hostFrame());
    ASSERT_TRUE(hostFrame());
    EXPECT_EQ(chip(*GroundMap, GroundFireLayer, 5, 5), 16 + (ground + 1) % 8);
    EXPECT_EQ(chip(*WallMap, WallFireLayer, 5, 5), (wall + 1) % 8);
}

// A sprite whose step fails.
class TBrokenSprite : public TSprite {
public:
    using TSprite::TSprite;
    void Advance(int) override { throw std::runtime_error("a sprite broke"); }
};

// A frame that fails is logged and dropped; the host's next frame is drawn.
TEST_F(ClientDrawing, AFrameThatFailsIsLoggedAndTheNextIsDrawn) {
    ASSERT_TRUE(hostFrame());
    const TLogCapture log;
    auto* broken = new TBrokenSprite(&game->Loop.Engine());
    const int drawn = game->ClientFrames;
    host.Send(frame);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.lines().isEmpty(); }, EventLimitMs));
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("tank: a frame was lost: a sprite broke")});
    EXPECT_EQ(game->ClientFrames, drawn);
    broken->Kill();
    game->Loop.DXSpriteEngine.FreeDead();
    EXPECT_TRUE(hostFrame());
}

// A help page, and the game after it, show when the key is pressed, also while the host sends no
// frame (its game paused, or its user reading its own help).
TEST_F(ClientDrawing, HelpPagesShowWithoutWaitingForTheHost) {
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("Map")));
    for (const auto& [name, colour] : {std::pair{"Stage.jpg", Qt::blue},
                                       {"CookieHelp.jpg", Qt::red},
                                       {"ScreenHelp.jpg", Qt::green}}) {
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(QStringLiteral("Map/") + QLatin1String(name)));
    }
    server.SetStageLook(0, false, false, "Stage.jpg");
    host.Send(bytes(server.BuildMessage(MSG_STAGELOOK)));
    ASSERT_TRUE(hostFrame());
    ASSERT_GT(qBlue(shown(320, 240)), 200);
    const struct {
        Qt::Key key;
        QRgb (*channel)(QRgb);
    } steps[] = {{Qt::Key_F1, [](QRgb c) { return QRgb(qRed(c)); }},
                 {Qt::Key_Space, [](QRgb c) { return QRgb(qGreen(c)); }},
                 {Qt::Key_Space, [](QRgb c) { return QRgb(qBlue(c)); }}};
    for (const auto& step : steps) {
        QTest::keyClick(game->DXDraw, step.key);
        EXPECT_GT(step.channel(shown(320, 240)), 200u) << "page " << game->HelpPage;
    }
}

// A network game that cannot be opened says why, each reason in its own words; a machine that
// refuses the connection is not one that does not answer.
TEST(ModeSelect, EachReasonANetworkGameFailsHasItsOwnText) {
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 nobody = closed.serverPort();
    closed.close();
    platform::dx::TDXPlay otherGame(QByteArray("another-game-id!"));
    ASSERT_TRUE(otherGame.HostTcp(QHostAddress::LocalHost, 0, "host"));
    struct Case {
        const char* name;
        bool hosting;
        quint16 port;
        QString text;
    };
    const Case cases[] = {
        {"the port is taken", true, taken.serverPort(),
         QStringLiteral("无法建立联网游戏：端口 %1 已经被占用。").arg(taken.serverPort())},
        {"nothing listens", false, nobody,
         QStringLiteral("无法建立联网游戏：游戏主机拒绝连接：这个地址的这个端口上没有联网游戏。")},
        {"another game", false, otherGame.Port(),
         QStringLiteral("无法建立联网游戏：对方不是本游戏的主机。")},
    };
    TfmModeSelect menu;
    for (const Case& c : cases) {
        QString shown;
        whenModal<QMessageBox>([&](QMessageBox& box) {
            shown = box.text();
            box.accept();
        });
        platform::dx::TDXPlay play(NetApplicationId());
        EXPECT_FALSE(menu.OpenSession(play, c.hosting, QStringLiteral("127.0.0.1"), c.port, "me"))
            << c.name;
        EXPECT_EQ(shown.toStdString(), c.text.toStdString()) << c.name;
    }
}

}  // namespace
}  // namespace tank
