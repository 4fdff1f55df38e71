#pragma once
// The game's picture and wave lists, read from its data folder: "Res\ImageList.txt" and
// "Res\WaveList.txt" name the files under "Res\", and the stage's end tunes lie under "Wave\".

#include "platform/dx/ImageList.h"
#include "platform/dx/Sound.h"

namespace tank {

// The game's picture items. They keep their indices, names and pattern sizes whatever the files
// hold; an item whose picture is missing, undecodable or of the wrong size stays empty, draws
// nothing and is logged.
void LoadGamePictures(platform::dx::TDXImageList& images);
// The game's wave items, then the stage's end tunes "StageWin" and "StageLose"; an item whose
// file is missing or broken stays silent.
void LoadGameWaves(platform::dx::TDXWaveList& waves);

}  // namespace tank
