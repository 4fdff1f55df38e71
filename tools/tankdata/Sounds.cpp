/*
 * Synthesises the game's sound effects and stage-end tunes and wraps them as WAVE files. Synth
 * holds a mono buffer of doubles at kSampleRate; tone and noise voices add into it in any order,
 * because mixing is plain addition, and samples() then normalises the mix into 16-bit values.
 * waveSamples and the two stage tunes each build one Synth sized a little past their voices, call
 * its voices, then read samples() once at the end. waveFile puts a 44-byte RIFF header in front of
 * any such sample vector.
 */
#include "tools/tankdata/Sounds.h"

#include "tools/tankdata/Draw.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace tankdata {

namespace {

enum class Wave { Sine, Square, Triangle, Saw };

// The phase is counted in cycles, so only its fractional part t matters. Each wave spans -1..1;
// the triangle rises from -1 at t=0 to 1 at t=0.5, then falls back to -1.
double oscillator(Wave wave, double phase) {
    const double t = phase - std::floor(phase);
    switch (wave) {
        case Wave::Sine:
            return std::sin(2 * M_PI * t);
        case Wave::Square:
            return t < 0.5 ? 1 : -1;
        case Wave::Triangle:
            return t < 0.5 ? 4 * t - 1 : 3 - 4 * t;
        case Wave::Saw:
            return 2 * t - 1;
    }
    return 0;
}

// A mono buffer that voices are mixed into.
class Synth {
public:
    // The length is truncated to whole samples: 0.16 s gives 3528 samples, all starting at
    // silence.
    explicit Synth(double seconds) : buffer_(std::size_t(seconds * kSampleRate), 0.0) {}

    // A tone gliding exponentially from f0 to f1 with an attack and an exponential decay.
    void tone(double start, double length, double f0, double f1, Wave wave, double volume,
              double attack = 0.005, double decay = 4, double vibrato = 0) {
        // The phase advances by f/kSampleRate on each sample rather than being recomputed from t,
        // so a glide stays continuous and does not click. The glide f0*(f1/f0)^u needs a non-zero
        // f0; for 900→240 Hz at u=0.5 it gives 900*sqrt(0.267) ≈ 465 Hz.
        double phase = 0;
        const int n = int(length * kSampleRate);
        const int first = int(start * kSampleRate);
        for (int i = 0; i < n; ++i) {
            const double t = double(i) / kSampleRate;
            const double u = t / length;
            double f = f0 * std::pow(f1 / f0, u);
            // Vibrato bends the pitch by ±2 % at `vibrato` Hz.
            if (vibrato > 0) f *= 1 + 0.02 * std::sin(2 * M_PI * vibrato * t);
            phase += f / kSampleRate;
            // The envelope ramps linearly until `attack` seconds, decays to exp(-decay) by the
            // end, and the (1-u³) factor pulls it to exactly zero on the last sample.
            const double env = std::min(1.0, t / attack) * std::exp(-decay * u) * (1 - u * u * u);
            add(first + i, oscillator(wave, phase) * volume * env);
        }
    }

    // Noise through a one-pole low-pass whose cut-off glides from c0 to c1 (0..1).
    void noise(double start, double length, double c0, double c1, double volume, std::uint64_t seed,
               double attack = 0.002, double decay = 4) {
        // The same seed always yields the same noise, so each effect is reproducible. The filter
        // low += (x-low)*cut gives a darker sound the smaller cut gets.
        Rng rng(seed);
        double low = 0;
        const int n = int(length * kSampleRate);
        const int first = int(start * kSampleRate);
        for (int i = 0; i < n; ++i) {
            const double u = double(i) / n;
            const double t = double(i) / kSampleRate;
            const double cut = c0 + (c1 - c0) * u;
            low += (rng.range(-1, 1) - low) * cut;
            const double env = std::min(1.0, t / attack) * std::exp(-decay * u) * (1 - u * u);
            // Dividing by sqrt(cut) makes up for the loudness a low cut-off removes; the 0.02
            // floor caps that boost at about 7x.
            add(first + i, low * volume * env / std::sqrt(std::max(cut, 0.02)));
        }
    }

    std::vector<std::int16_t> samples() const {
        // A buffer peaking above 0.9 is scaled down so that its peak becomes 0.9, while quieter
        // buffers keep their level. The result is then clamped and scaled by 32000: a peak of 1.8
        // gives gain 0.5, so that sample becomes 0.9 and then 28800.
        double peak = 1e-9;
        for (const double s : buffer_) peak = std::max(peak, std::abs(s));
        const double gain = peak > 0.9 ? 0.9 / peak : 1;
        std::vector<std::int16_t> out(buffer_.size());
        for (std::size_t i = 0; i < buffer_.size(); ++i)
            out[i] = std::int16_t(std::lround(std::clamp(buffer_[i] * gain, -1.0, 1.0) * 32000));
        return out;
    }

private:
    // Writes outside the buffer are dropped, so a voice running past the Synth length is cut off
    // instead of writing out of range.
    void add(int i, double v) {
        if (i >= 0 && std::size_t(i) < buffer_.size()) buffer_[std::size_t(i)] += v;
    }

    std::vector<double> buffer_;
};

// Equal temperament: note(12)=880 Hz, note(-12)=220 Hz, note(7)≈659 Hz.
double note(double semitonesFromA4) {
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

// A low-passed noise roar whose cut-off closes from 0.5 to 0.03, plus a sine boom falling to 40 %
// of `boom` over the first 80 % of the length.
void explosion(Synth& s, double length, double volume, std::uint64_t seed, double boom) {
    s.noise(0, length, 0.5, 0.03, volume, seed, 0.002, 3.5);
    s.tone(0, length * 0.8, boom, boom * 0.4, Wave::Sine, volume * 0.8, 0.003, 3);
}

}  // namespace

std::vector<std::int16_t> waveSamples(int index) {
    // Any index outside 0..17, negative ones included, gets the default recipe. Cases 6/7 and 8/9
    // share a recipe and differ only in noise seed and boom pitch.
    switch (index) {
        case 0: {  // S_Normal
            Synth s(0.16);
            s.tone(0, 0.14, 900, 240, Wave::Square, 0.35, 0.002, 5);
            s.noise(0, 0.05, 0.6, 0.2, 0.3, 1);
            return s.samples();
        }
        case 1: {  // S_Rapid
            Synth s(0.09);
            s.tone(0, 0.08, 1500, 600, Wave::Square, 0.3, 0.001, 6);
            s.noise(0, 0.03, 0.8, 0.4, 0.25, 2);
            return s.samples();
        }
        case 2: {  // S_Fire
            Synth s(0.35);
            s.noise(0, 0.33, 0.08, 0.35, 0.6, 3, 0.04, 2.5);
            s.tone(0, 0.3, 180, 320, Wave::Saw, 0.12, 0.03, 3);
            return s.samples();
        }
        case 3: {  // S_Armor
            Synth s(0.32);
            s.tone(0, 0.3, 160, 60, Wave::Square, 0.4, 0.002, 4);
            s.tone(0, 0.3, 1250, 1180, Wave::Sine, 0.2, 0.002, 6);
            s.noise(0, 0.08, 0.5, 0.1, 0.4, 4);
            return s.samples();
        }
        case 4: {  // S_Explose
            Synth s(0.26);
            s.tone(0, 0.24, 260, 90, Wave::Triangle, 0.6, 0.002, 4);
            s.noise(0, 0.1, 0.3, 0.05, 0.3, 5);
            return s.samples();
        }
        case 5: {  // S_Mine
            Synth s(0.22);
            s.tone(0, 0.06, 200, 120, Wave::Square, 0.35, 0.001, 5);
            // The high ping starts 10 ms after the 60 ms click ends, leaving a short gap between
            // the two.
            s.tone(0.07, 0.12, 1320, 1320, Wave::Sine, 0.3, 0.002, 5);
            return s.samples();
        }
        case 6:
        case 7: {  // ExploseShort1, ExploseShort2
            Synth s(0.65);
            explosion(s, 0.62, 0.8, 6 + std::uint64_t(index), index == 6 ? 110 : 85);
            return s.samples();
        }
        case 8:
        case 9: {  // ExploseMine1, ExploseMine2
            Synth s(1.0);
            explosion(s, 0.95, 0.9, 8 + std::uint64_t(index), index == 8 ? 70 : 55);
            // An extra rumble runs from 0.08 s to 0.58 s, on top of the explosion.
            s.noise(0.08, 0.5, 0.25, 0.02, 0.4, 20 + std::uint64_t(index));
            return s.samples();
        }
        case 10: {  // HitTank
            Synth s(0.2);
            s.tone(0, 0.18, 620, 540, Wave::Square, 0.25, 0.001, 7);
            s.tone(0, 0.18, 930, 880, Wave::Sine, 0.25, 0.001, 6);
            s.noise(0, 0.05, 0.7, 0.3, 0.3, 11);
            return s.samples();
        }
        case 11: {  // HitTank2
            Synth s(0.3);
            s.tone(0, 0.28, 1800, 1700, Wave::Sine, 0.4, 0.001, 4, 14);
            s.tone(0, 0.28, 2700, 2600, Wave::Sine, 0.15, 0.001, 5);
            return s.samples();
        }
        case 12: {  // HitWall
            Synth s(0.14);
            s.noise(0, 0.12, 0.35, 0.1, 0.6, 12, 0.001, 5);
            s.tone(0, 0.08, 300, 150, Wave::Triangle, 0.3, 0.001, 5);
            return s.samples();
        }
        case 13: {  // HitWall2
            Synth s(0.45);
            s.noise(0, 0.2, 0.3, 0.08, 0.6, 13, 0.001, 4);
            for (int i = 0; i < 3; ++i)
                s.tone(0.12 + i * 0.07, 0.2, note(7 + i * 5), note(7 + i * 5), Wave::Triangle, 0.3);
            return s.samples();
        }
        case 14: {  // GetCookie
            Synth s(0.36);
            // Four notes 3, 7, 10 and 15 semitones above A4 start 60 ms apart and overlap, because
            // each lasts 140 ms.
            const int steps[] = {3, 7, 10, 15};
            for (int i = 0; i < 4; ++i)
                s.tone(i * 0.06, 0.14, note(steps[i]), note(steps[i]), Wave::Square, 0.22, 0.002,
                       3);
            return s.samples();
        }
        case 15: {  // UpRest
            Synth s(0.7);
            const int steps[] = {7, 11, 14, 19, 14, 19};
            for (int i = 0; i < 6; ++i)
                s.tone(i * 0.09, 0.16, note(steps[i]), note(steps[i]), Wave::Square, 0.2, 0.002, 2);
            return s.samples();
        }
        case 16: {  // Reware
            Synth s(0.95);
            const int steps[] = {0, 4, 7, 12};
            for (int i = 0; i < 4; ++i)
                s.tone(i * 0.1, 0.3, note(steps[i]), note(steps[i]), Wave::Square, 0.18, 0.003, 2);
            s.tone(0.4, 0.5, note(12), note(12), Wave::Triangle, 0.3, 0.01, 2, 6);
            s.tone(0.4, 0.5, note(16), note(16), Wave::Triangle, 0.2, 0.01, 2, 6);
            return s.samples();
        }
        case 17: {  // Select
            Synth s(0.07);
            s.tone(0, 0.06, 1000, 1400, Wave::Square, 0.2, 0.001, 3);
            return s.samples();
        }
        default: {  // SignIn
            Synth s(0.42);
            s.tone(0, 0.16, note(2), note(2), Wave::Triangle, 0.35, 0.002, 2);
            s.tone(0.12, 0.28, note(9), note(9), Wave::Triangle, 0.35, 0.002, 2, 5);
            return s.samples();
        }
    }
}

std::vector<std::int16_t> stageWinSamples() {
    // Each melody step sounds 0.1 s longer than its slot, so notes overlap, and each is doubled an
    // octave lower on a triangle wave. At 1.1 s a triangle chord of 0, 4, 7 and 12 semitones an
    // octave down, with vibrato, and a short noise burst join the last note.
    Synth s(2.6);
    struct Step {
        double at, length;
        int pitch;
    };
    const Step melody[] = {{0, 0.15, 0},   {0.15, 0.15, 4},  {0.3, 0.15, 7}, {0.45, 0.3, 12},
                           {0.8, 0.15, 7}, {0.95, 0.15, 12}, {1.1, 0.9, 16}};
    for (const Step& m : melody) {
        s.tone(m.at, m.length + 0.1, note(m.pitch), note(m.pitch), Wave::Square, 0.16, 0.004, 1.5);
        s.tone(m.at, m.length + 0.1, note(m.pitch - 12), note(m.pitch - 12), Wave::Triangle, 0.2,
               0.004, 1.5);
    }
    for (int chord : {0, 4, 7, 12})
        s.tone(1.1, 1.4, note(chord - 12), note(chord - 12), Wave::Triangle, 0.12, 0.02, 1.5, 5);
    s.noise(1.1, 0.3, 0.6, 0.2, 0.15, 77, 0.001, 6);
    return s.samples();
}

std::vector<std::int16_t> stageLoseSamples() {
    Synth s(2.6);
    // The notes step down one semitone at a time, every 0.42 s. The last one holds for 1.3 s with
    // vibrato while a dark noise tail fades under it.
    const int pitches[] = {7, 6, 5, 4};
    for (int i = 0; i < 4; ++i) {
        const double length = i == 3 ? 1.3 : 0.4;
        s.tone(i * 0.42, length, note(pitches[i] - 12), note(pitches[i] - 12.5 * (i == 3)),
               Wave::Square, 0.18, 0.01, 1.2, i == 3 ? 5 : 0);
        s.tone(i * 0.42, length, note(pitches[i] - 24), note(pitches[i] - 24), Wave::Triangle, 0.25,
               0.01, 1.2);
    }
    s.noise(1.26, 1.2, 0.1, 0.01, 0.25, 78, 0.05, 2);
    return s.samples();
}

QByteArray waveFile(const std::vector<std::int16_t>& samples) {
    // The standard 44-byte header: RIFF size 36+data, a 16-byte fmt chunk (PCM, 1 channel,
    // kSampleRate, byte rate 2*kSampleRate, block align 2, 16 bits), then the data chunk. With
    // 3528 samples, dataBytes is 7056, the RIFF size 7092 and the file 7100 bytes.
    QByteArray out;
    const auto u32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    const auto u16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    const quint32 dataBytes = quint32(samples.size() * 2);
    out.append("RIFF", 4);
    u32(36 + dataBytes);
    out.append("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kSampleRate);
    u32(kSampleRate * 2);
    u16(2);
    u16(16);
    out.append("data", 4);
    u32(dataBytes);
    // Casting to quint16 keeps the two's-complement bits, so negative samples are stored as the
    // little-endian int16 that WAVE expects.
    for (const std::int16_t s : samples) u16(quint16(s));
    return out;
}

}  // namespace tankdata
