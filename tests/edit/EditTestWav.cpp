#include "EditTestWav.h"
#include <atomic>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace edittest {

TempDir::TempDir() {
    static std::atomic<int> serial{0};
    Dir = std::filesystem::temp_directory_path() /
          ("sorvane-edit-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    std::filesystem::create_directories(Dir);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
}

int32_t PatternSample(uint16_t Bits, uint32_t Frame, uint16_t Channel) {
    // Differs from frame to frame and between channels, and reaches both extremes.
    const uint32_t v = (Frame * 2654435761u) ^ (Channel ? 0x9E3779B9u : 0u);
    if (Bits == 8) return static_cast<int32_t>(v >> 24);
    return static_cast<int32_t>(static_cast<int16_t>(v >> 16));
}

void WritePatternWav(const std::string& Path, uint16_t Channels, uint32_t Rate, uint16_t Bits,
                     uint32_t Frames) {
    const uint32_t align = Channels * (Bits / 8);
    const uint32_t dataSize = Frames * align;
    std::vector<uint8_t> out(44 + dataSize);
    auto put16 = [&](size_t at, uint16_t v) {
        out[at] = static_cast<uint8_t>(v);
        out[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto id = [&](size_t at, const char* s) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<uint8_t>(s[i]);
    };
    id(0, "RIFF");
    put32(4, 36 + dataSize);
    id(8, "WAVE");
    id(12, "fmt ");
    put32(16, 16);
    put16(20, 1);
    put16(22, Channels);
    put32(24, Rate);
    put32(28, Rate * align);
    put16(32, static_cast<uint16_t>(align));
    put16(34, Bits);
    id(36, "data");
    put32(40, dataSize);
    size_t at = 44;
    for (uint32_t f = 0; f < Frames; ++f) {
        for (uint16_t c = 0; c < Channels; ++c) {
            const int32_t v = PatternSample(Bits, f, c);
            if (Bits == 8) {
                out[at++] = static_cast<uint8_t>(v);
            } else {
                put16(at, static_cast<uint16_t>(v));
                at += 2;
            }
        }
    }
    std::ofstream file(Path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file) throw std::runtime_error("cannot write " + Path);
}

TWavStream* OpenSource(const std::string& Path) {
    return FindOrOpenSource(Path);
}

std::unique_ptr<TOnsetu> SourceClip(TWavStream* Source, Extended Start, Extended Len,
                                    uint8_t VolumeStart, uint8_t VolumeEnd, int8_t BalanceStart,
                                    int8_t BalanceEnd) {
    auto clip = std::make_unique<TOnsetu>();
    clip->SetSource(Source);
    clip->SetSpan(Start, Len);
    clip->VolumeStart = VolumeStart;
    clip->VolumeEnd = VolumeEnd;
    clip->BalanceStart = BalanceStart;
    clip->BalanceEnd = BalanceEnd;
    return clip;
}

std::unique_ptr<TOnsetu> SilenceClip(Extended Len) {
    auto clip = std::make_unique<TOnsetu>();
    clip->SetLength(Len);
    return clip;
}

std::vector<std::string> Records(const TPart& Track) {
    std::vector<std::string> out;
    for (const auto& clip : Track.Clips)
        out.push_back(clip->ToText());
    return out;
}

} // namespace edittest
