#pragma once
// "Stage.Dat": the attract stage, then the stages in play order. Names are ASCII: the fonts draw
// no other characters.

#include "tank/game/files/StageRecord.h"

#include <QByteArray>

#include <vector>

namespace tankdata {

std::vector<tank::TStageRecord> stages();
QByteArray stageFile();

}  // namespace tankdata
