#pragma once
// What every part of the game reads about the running game: the game window's mode, its screen
// state and the stage being played, and how a screen-state change is asked for.

#include <QEvent>

#include <cstdint>

namespace tank {

enum TGameMode : std::uint8_t { gmSingle = 0, gmHost = 1, gmClient = 2 };

enum TGameState : int {
    gsNone = 0,
    gsAttract,
    gsTitle,
    gsHighScores,
    gsStageIntro,
    gsPlaying,
    gsStageEnd,
    gsTally,
    gsGameOver
};

// The screen state changes only through a posted WM_CHANGESTATE to the game window, so the
// change runs in order with the window's other events, also inside a nested dialog loop.
inline const QEvent::Type WM_CHANGESTATE = QEvent::Type(QEvent::User + 1);

class TChangeStateEvent : public QEvent {
public:
    explicit TChangeStateEvent(int state) : QEvent(WM_CHANGESTATE), State(state) {}
    const int State;
};

extern int GameState;
// Record index into "Stage.Dat" of the stage being played and the stage number shown.
extern int StageIndex;
extern int StageNumber;
// Carried from the start of a game (or a loaded save) into the next save.
extern double GameStartTime;
extern int StartDifficulty;
extern int StartCredits;

}  // namespace tank
