#pragma once
// Sources for the tests of peak summaries, written by independent programs, and drawing with
// and without summaries.
#include "RecordingCanvas.h"
#include "RunCommand.h"
#include "WavFixture.h"
#include "audio/PeakSummary.h"
#include "audio/UOnsetu.h"
#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

namespace testwav {

struct TSoundCase {
    uint16_t Channels;
    uint32_t Rate;
    uint16_t Bits;
    bool Float;
};

// Seconds of noise that swells and fades, with a full-scale click now and then (beyond full
// scale, NaN and infinities among float samples), as a WAV file written by sox (16 and
// 24 bits) or by the tests' Python writer (8 bits, float).
inline std::string WriteSound(const TempDir& Dir, const std::string& Name, const TSoundCase& Case,
                              int Seconds, uint32_t Seed = 1) {
    std::mt19937 random(Seed);
    std::uniform_real_distribution<double> noise(-1, 1);
    const uint32_t frames = Case.Rate * static_cast<uint32_t>(Seconds);
    const unsigned width = Case.Bits / 8u;
    Bytes raw;
    raw.reserve(size_t{frames} * Case.Channels * width);
    for (uint32_t i = 0; i < frames; ++i)
        for (unsigned c = 0; c < Case.Channels; ++c) {
            const double swell = 0.5 + 0.5 * std::sin(i * 6.283 / (0.7 * Case.Rate) + c);
            double v = swell * swell * noise(random);
            if (random() % 3000 == 0) v = random() % 2 ? 1.0 : -1.0;
            uint8_t b[4];
            if (Case.Float) {
                auto f = static_cast<float>(v);
                const uint32_t odd = random() % 20000;
                if (odd == 0) f = NAN;
                if (odd == 1) f = INFINITY;
                if (odd == 2) f = static_cast<float>(-1.5 * swell);
                std::memcpy(b, &f, 4);
            } else {
                const double top = std::ldexp(1.0, Case.Bits - 1) - 1;
                auto s = static_cast<int64_t>(std::lround(v * top));
                if (Case.Bits == 8) s += 128;
                for (unsigned k = 0; k < width; ++k)
                    b[k] = static_cast<uint8_t>(static_cast<uint64_t>(s) >> (8 * k));
            }
            raw.insert(raw.end(), b, b + width);
        }
    const std::string in = Dir.Write(Name + ".raw", raw), out = Dir.Path(Name + ".wav");
    const std::string format = std::to_string(Case.Channels) + " " + std::to_string(Case.Rate) +
                               " " + std::to_string(Case.Bits);
    const std::string python = "python3 '" + WavWritersScript() + "' ";
    const std::string command =
        Case.Float       ? python + "float '" + in + "' '" + out + "' " + format
        : Case.Bits == 8 ? python + "plain '" + in + "' '" + out + "' " + format
                         : "sox -t raw -r " + std::to_string(Case.Rate) + " -e signed -b " +
                               std::to_string(Case.Bits) + " -c " + std::to_string(Case.Channels) +
                               " '" + in + "' '" + out + "'";
    std::string said;
    if (RunCommand(command, said) != 0) throw std::runtime_error(command + ": " + said);
    return out;
}

// Drawing within this scope reads every frame: no summary is found or asked for.
class TWithoutSummaries {
public:
    TWithoutSummaries() : Kept(PeakSummaries) { PeakSummaries = nullptr; }
    ~TWithoutSummaries() { PeakSummaries = Kept; }
    TWithoutSummaries(const TWithoutSummaries&) = delete;
    TWithoutSummaries& operator=(const TWithoutSummaries&) = delete;

private:
    TPeakSummaries* Kept;
};

// Columns of a clip from Offset seconds on, the waveform band 255 rows high: a row for each
// sample value.
inline void DrawTall(TOnsetu& Clip, TCanvas& Canvas, int32_t Columns, Extended Offset) {
    Clip.Draw(Canvas, {0, 0, Columns, 255}, Offset, 255, 255, 255, 255);
}

} // namespace testwav
