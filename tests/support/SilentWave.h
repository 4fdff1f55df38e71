#pragma once
// A wave file of silence for the sound tests: 8-bit mono PCM at 22050 samples a second.

#include <QByteArray>
#include <QtGlobal>

namespace testsupport {

inline QByteArray SilentWave(int samples) {
    QByteArray wave;
    const auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i) wave.append(char((v >> (8 * i)) & 0xFF));
    };
    const auto u16 = [&](quint16 v) {
        wave.append(char(v & 0xFF));
        wave.append(char(v >> 8));
    };
    wave.append("RIFF");
    u32(36 + quint32(samples));
    wave.append("WAVEfmt ");
    u32(16);
    u16(1);      // PCM
    u16(1);      // mono
    u32(22050);  // samples a second
    u32(22050);  // bytes a second
    u16(1);      // bytes a sample
    u16(8);      // bits a sample
    wave.append("data");
    u32(quint32(samples));
    wave.append(QByteArray(samples, char(0x80)));
    return wave;
}

}  // namespace testsupport
