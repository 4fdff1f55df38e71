/*
 * Builds every sound effect and both stage tunes and wraps each in a WAV file. Each file must have
 * a canonical 44-byte header for 16-bit mono PCM at kSampleRate, with size fields that match the
 * file's real length. The samples must be loud enough to hear, not clipped, and no longer than
 * three seconds.
 */
#include "tank/game/files/ImageListFormat.h"
#include "tools/tankdata/Sounds.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

using namespace tankdata;

TEST(Sounds, EveryWaveIsAPlayablePcmFile) {
    std::vector<std::pair<std::string, std::vector<std::int16_t>>> sounds;
    for (std::size_t i = 0; i < kWaveItems.size(); ++i)
        sounds.emplace_back(kWaveItems[i], waveSamples(int(i)));
    // The win and lose tunes come from functions of their own, not from the wave item table, so
    // they are added to the list separately.
    sounds.emplace_back("StageWin", stageWinSamples());
    sounds.emplace_back("StageLose", stageLoseSamples());
    for (const auto& [name, samples] : sounds) {
        SCOPED_TRACE(name);
        const QByteArray file = waveFile(samples);
        ASSERT_GE(file.size(), 44);
        EXPECT_EQ(file.left(4), "RIFF");
        EXPECT_EQ(file.mid(8, 8), "WAVEfmt ");
        // The RIFF size counts everything after its own 8-byte header.
        EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + 4), quint32(file.size() - 8));
        EXPECT_EQ(qFromLittleEndian<quint16>(file.constData() + 20), 1);  // PCM
        EXPECT_EQ(qFromLittleEndian<quint16>(file.constData() + 22), 1);  // mono
        EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + 24), quint32(kSampleRate));
        EXPECT_EQ(qFromLittleEndian<quint16>(file.constData() + 34), 16);
        EXPECT_EQ(file.mid(36, 4), "data");
        // The data chunk's size counts everything after the 44-byte header.
        EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + 40), quint32(file.size() - 44));
        // Audible, not clipped, and short enough for an effect (the tunes a few seconds).
        double energy = 0;
        int peak = 0;
        for (std::int16_t s : samples) {
            energy += double(s) * s;
            peak = std::max(peak, std::abs(int(s)));
        }
        // The root-mean-square level must be above 500 for the sound to be audible.
        EXPECT_GT(std::sqrt(energy / samples.size()), 500);
        // Peaks are capped at 30000, a little below the 16-bit limit of 32767.
        EXPECT_LE(peak, 30000);
        EXPECT_LE(samples.size(), std::size_t(3 * kSampleRate));
    }
}
