// A host game's screen states over the in-process session: every screen reset and every new stage
// reaches a client whole, in the message that announces it, without waiting for the frames of
// changes that follow. The host's network session turns what the states report into messages.

#include "RulesWorld.h"
#include "StateHistory.h"

#include "platform/dx/LocalHub.h"
#include "tank/game/loop/ScreenStates.h"
#include "tank/game/net/ClientSprites.h"
#include "tank/game/net/NetSession.h"
#include "tests/support/EventLimit.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tank;
using namespace tank::testing;

namespace {

const QByteArray AppId("tank-states-test");

bool waitFor(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, EventLimitMs);
}

class TNetStatesHost : public TStateHost {
public:
    void Pause(int) override {}
    bool AskPlayerName(int, const QString&, std::string&) override { return false; }
    bool SaveGame(const QString&) override { return true; }
    double Now() const override { return 46000.5; }
    void SeedRandom() override {}
};

// A host window that shows nothing.
class TBlindView : public TNetView {
public:
    std::uint16_t ReadInput() override { return 0; }
    void ClientRenderFrame(int) override {}
    void AddChatLine(const QString&, const QString&, std::uint32_t) override {}
    void GameOver(const QString&, bool) override {}
};

class TNoPictures : public TStagePictures {
public:
    bool LoadBackground(const QString&) override { return false; }
    bool LoadCurtain(const QString&) override { return false; }
};

// A client machine that keeps only its two maps, as its window would apply them.
struct TClientMaps {
    TSpriteEngine Engine;
    TChipsSprite Ground{&Engine};
    TChipsSprite Walls{&Engine};
    TMineClient Mines{&Engine};
    TRandom Random{5};
    platform::dx::TDXPlay Play{AppId};
    TNetClient Net{Play};
    int Frames = 0;
    int Changes = 0;

    TClientMaps() {
        for (TChipsSprite* map : {&Ground, &Walls}) {
            map->ChipWidth = map->ChipHeight = 16;
            map->SetMapSize(42, 32, 3);
            map->FillChips(-1);
        }
        Net.OnHostMessage = [this](int kind) {
            const TMsgClient& m = Net.MsgClient;
            if (kind == MSG_MAP) ClientApplyMap(Ground, Walls, Mines, m, Random);
            if (kind == MSG_MAPRESET) ClientResetMaps(Ground, Walls, Mines);
            if (kind == MSG_CHANGES) ++Changes;
            if (kind == MSG_FRAME) ++Frames;
        };
        Play.SetDispatch(true);
    }
};

// Cells of the field where the client's chip differs from the host's; 0 when it shows it all.
int differingCells(const TChipsSprite& host, const TChipsSprite& client) {
    int n = 0;
    for (int col = 1; col <= NetCols; ++col)
        for (int row = 1; row <= NetRows; ++row)
            n += host.GetChip(col, row) != client.GetChip(col, row);
    return n;
}

int filledCells(const TChipsSprite& map) {
    int n = 0;
    for (int col = 1; col <= NetCols; ++col)
        for (int row = 1; row <= NetRows; ++row) n += map.GetChip(col, row) >= 0;
    return n;
}

TEST(StatesOverTheNetwork, ResetsAndNewStagesReachAClientWhole) {
    TRulesWorld world;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(world.Folder.path());  // no stage file: every stage is made at random
    platform::dx::TLocalHub hub;
    platform::dx::TDXPlay hostPlay(AppId);
    TNetStatesHost host;
    TNoPictures pictures;
    TStage stage(&pictures);
    TScreenStates states(world.Engine, stage, host);
    TStateHistory history;
    states.Observers.Add(&history);
    TBlindView view;
    TNetSession session(gmHost, hostPlay, {world.Engine, stage, states, world.Images, 0}, view, 5);
    ASSERT_TRUE(hub.Host(hostPlay, "game", "host"));
    GameState = gsNone;
    states.CreditSetting = 3;
    GameGeneral->SetLives(1, 3);  // the stages are won: a tally, then the next stage

    TClientMaps client;
    hub.Join(client.Play, "game", "client");
    ASSERT_TRUE(waitFor([&] { return client.Frames == 1; }));
    const TPlayerId clientId = client.Play.LocalPlayerId();

    struct Step {
        const char* name;
        int state;
        bool field;  // the screen shows a stage
    };
    const Step steps[] = {
        {"attract stage", gsAttract, true},
        {"title", gsTitle, false},
        {"stage intro", gsStageIntro, true},
        // Nobody played the stage: no score panel, the tally hands over to the next stage.
        {"tally, then the next stage", gsTally, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        states.ChangeState(s.state);
        states.DispatchStates(false);
        ASSERT_NE(std::find(history.States.begin(), history.States.end(), s.state),
                  history.States.end());
        // A frame after the state's messages: the client has taken all of them when it arrives.
        const int frames = client.Frames;
        session.Host()->HostSend(MSG_FRAME, clientId);
        ASSERT_TRUE(waitFor([&] { return client.Frames == frames + 1; }));
        EXPECT_EQ(filledCells(*world.Ground) > 0, s.field);
        EXPECT_EQ(differingCells(*world.Ground, client.Ground), 0);
        EXPECT_EQ(differingCells(*world.Walls, client.Walls), 0);
    }
    EXPECT_EQ(client.Changes, 0) << "no frame of changes was needed";
    QDir::setCurrent(previous);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
