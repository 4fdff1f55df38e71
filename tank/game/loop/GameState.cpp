/*
 * Shared game globals, starting with no screen state and stage 1.
 */
#include "tank/game/loop/GameState.h"

namespace tank {

int GameState = gsNone;
int StageIndex = 1;
int StageNumber = 1;
double GameStartTime = 0;
int StartDifficulty = 0;
int StartCredits = 0;

}  // namespace tank
