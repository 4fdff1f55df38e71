#pragma once
// Synthesised sounds: the 19 built-in wave items and the two stage-end tunes.

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace tankdata {

inline constexpr int kSampleRate = 22050;

// Samples of built-in wave item `index` (0..18).
std::vector<std::int16_t> waveSamples(int index);
std::vector<std::int16_t> stageWinSamples();
std::vector<std::int16_t> stageLoseSamples();

// A RIFF/WAVE file, PCM 16-bit mono at kSampleRate.
QByteArray waveFile(const std::vector<std::int16_t>& samples);

}  // namespace tankdata
