#pragma once
// The screen states of a game window: attract stage, title, high scores, stage intro, play, stage
// end, tally and game over. A change is only ever requested (ChangeState) and runs later, outside
// any logic tick, when the loop dispatches the requests in order; so two requests in one tick,
// or a request made while a modal prompt runs inside a tick, are neither lost nor re-entered.

#include "tank/game/loop/GameEvents.h"
#include "tank/game/loop/GameState.h"
#include "tank/game/loop/Stage.h"

#include <QString>

#include <deque>
#include <string>

namespace tank {

class TSprite;
class TSpriteEngine;
class TStringSprite;

// What the states need from the window around them.
class TStateHost {
public:
    virtual ~TStateHost() = default;
    // A change was requested: see that DispatchStates runs soon, outside the tick.
    virtual void StateRequested() {}
    // The pause after a new field was loaded (its map went to a host's clients).
    virtual void Pause(int milliseconds) = 0;
    // Modal: asks player P for its name, proposing Name. May throw; false keeps the name.
    virtual bool AskPlayerName(int player, const QString& caption, std::string& name) = 0;
    virtual bool SaveGame(const QString& fileName) = 0;
    virtual bool NetworkGame() const { return false; }
    // The game time the logic owes is dropped (a state starts on a fresh tick).
    virtual void ResetAccumulator() {}
    virtual double Now() const = 0;
    // Each stage intro seeds the game's generator; a replayed game keeps its seed.
    virtual void SeedRandom();
};

class TScreenStates {
public:
    TScreenStates(TSpriteEngine& engine, TStage& stage, TStateHost& host);

    bool InStateChange = false;
    int StateTimer = 0;
    int StateElapsed = 0;
    bool DialogOpen = false;
    QString SaveFileName;
    std::uint16_t DifficultySetting = 2;
    std::uint16_t CreditSetting = 0;
    // The two credit lines of the attract stage; a client gets them as network text entries.
    static constexpr const char* CreditLines[2] = {"Design and art: made here",
                                                   "Bug reports: see the README"};

    void ChangeState(int state);
    // Runs the requested changes in order; nothing while a tick or a change is running.
    void DispatchStates(bool inTick);
    bool StatesPending() const { return !pending_.empty(); }
    void WMChangeState(int state);

    void UpdateStateTimers(int dt);
    bool HandlePlayerFire(int player);
    void CheckNameEntry();

    // Told of every state entered and of the maps emptied or filled with a new field.
    TGameObservers Observers;

private:
    void EnterAttract();
    void EnterTitle();
    void EnterHighScores();
    void EnterStageIntro();
    void EnterPlaying();
    void EnterStageEnd();
    void EnterTally();
    void EnterGameOver();

    void ResetScreen();
    void ResetForTally();
    void fillMaps(int chip);
    void clearEntryBlocks();
    void makeCurtains(bool closing);
    void makeTallyPanel(int player, bool anyLives);
    void GiveReward(TSprite* sprite);
    void TallyFinished(TSprite* sprite);
    bool OnBlinkEnd(TStringSprite* sprite);
    bool someoneHasLives() const;

    TSpriteEngine& engine_;
    TStage& stage_;
    TStateHost& host_;
    std::deque<int> pending_;
    bool tallyFinished_ = false;
};

}  // namespace tank
