// Sources in today's encodings, written by independent programs (sox, ffmpeg, libsndfile's
// sndfile-convert, Python's wave and struct): the whole sound read through ReadSpan equals the
// samples the writer was given. The encodings we refuse keep their exact message.
#include "RunCommand.h"
#include "WavFixture.h"
#include "audio/AudioTexts.h"
#include "audio/Grov.h"
#include "audio/WaveStreem.h"
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace testwav;

namespace {

constexpr uint32_t Frames = 1280; // a whole number of grid steps at 44.1, 48 and 96 kHz

// Little-endian samples of Width bytes.
Bytes IntSamples(unsigned Width, size_t Count, uint32_t Seed) {
    std::mt19937 random(Seed);
    const int64_t top = (int64_t{1} << (8 * Width - 1)) - 1;
    std::uniform_int_distribution<int64_t> any(-top - 1, top);
    Bytes out;
    for (size_t i = 0; i < Count; ++i) {
        // Full scale both ways and the smallest steps first, then anything.
        const int64_t edges[] = {-top - 1, top, -1, 1, 0};
        const int64_t v = i < 5 ? edges[i] : any(random);
        for (unsigned k = 0; k < Width; ++k)
            out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * k)));
    }
    return out;
}

template <class T> Bytes FloatSamples(size_t Count, uint32_t Seed, double Reach) {
    std::mt19937 random(Seed);
    std::uniform_real_distribution<double> any(-Reach, Reach);
    Bytes out(Count * sizeof(T));
    for (size_t i = 0; i < Count; ++i) {
        const double edges[] = {-1.0, 1.0, 0.0, 1e-30, -std::ldexp(1.0, -24)};
        const auto v = static_cast<T>(i < 5 ? edges[i] : any(random));
        std::memcpy(&out[i * sizeof(T)], &v, sizeof(T));
    }
    return out;
}

// 64-bit floats as 32-bit ones, as the reader takes them.
Bytes AsFloats(const Bytes& Doubles) {
    Bytes out(Doubles.size() / 2);
    for (size_t i = 0; i < Doubles.size() / 8; ++i) {
        double d;
        std::memcpy(&d, &Doubles[8 * i], 8);
        const auto f = static_cast<float>(d);
        std::memcpy(&out[4 * i], &f, 4);
    }
    return out;
}

// 24-bit samples as 32-bit floats, v / 2^23.
Bytes Int24AsFloats(const Bytes& Samples) {
    Bytes out;
    for (size_t i = 0; i + 3 <= Samples.size(); i += 3) {
        const auto u =
            static_cast<uint32_t>(Samples[i] << 8 | Samples[i + 1] << 16 | Samples[i + 2] << 24);
        const auto f = static_cast<float>(static_cast<int32_t>(u) / 256 / 8388608.0);
        uint8_t b[4];
        std::memcpy(b, &f, 4);
        out.insert(out.end(), b, b + 4);
    }
    return out;
}

// Leaves the low 4 bits of each 24-bit sample zero: 20 valid bits.
Bytes Valid20(Bytes Samples) {
    for (size_t i = 0; i < Samples.size(); i += 3)
        Samples[i] &= 0xF0;
    return Samples;
}

class ModernWav : public ::testing::Test {
protected:
    void SetUp() override {
        SetOpenWarningHandler(
            [this](const std::string& Text, const std::string&) { Warnings.push_back(Text); });
    }
    void TearDown() override { SetOpenWarningHandler(nullptr); }

    // Writes Samples to a raw file and runs Command with {in} and {out} replaced.
    std::string Write(const std::string& Name, const Bytes& Samples, std::string Command) {
        const std::string in = Dir.Write(Name + ".raw", Samples), out = Dir.Path(Name + ".wav");
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"{in}", in},
                                         {"{out}", out},
                                         {"{py}", "python3 '" + WavWritersScript() + "'"}})
            for (size_t at; (at = Command.find(key)) != std::string::npos;)
                Command.replace(at, key.size(), value);
        std::string said;
        EXPECT_EQ(RunCommand(Command, said), 0) << Command << "\n" << said;
        return out;
    }

    // The whole source in Target's format, read through ReadSpan in blocks as playback does.
    Bytes ReadWhole(TWavStream& Source, const TWavFmt& Target) {
        Bytes out;
        Bytes block(48000 * 8);
        const Extended step = 0.05L;
        for (Extended at = 0; at < Source.Length;) {
            const Extended got = Source.ReadSpan(block.data(), Target, at, step);
            if (got <= 0) break;
            const auto frames = static_cast<size_t>(SpanFrames(at, got, Target.nSamplesPerSec()));
            out.insert(out.end(), block.begin(),
                       block.begin() + static_cast<std::ptrdiff_t>(frames * Target.nBlockAlign()));
            at += got;
        }
        return out;
    }

    TempDir Dir;
    std::vector<std::string> Warnings;
};

TEST_F(ModernWav, EveryAcceptedEncodingReadsAsItsWriterWroteIt) {
    const Bytes s24 = IntSamples(3, 2 * Frames, 1);
    const Bytes s32 = IntSamples(4, Frames, 2);
    const Bytes f32 = FloatSamples<float>(2 * Frames, 3, 1.5); // beyond full scale too
    const Bytes f64 = FloatSamples<double>(Frames, 4, 1.0);
    const std::string raw24 = "-t raw -r 48000 -e signed -b 24 -c 2 {in}";
    const struct {
        const char* Writer;
        Bytes Samples;
        std::string Command;
        TWavFmt Format; // of the file, which the source takes, and of the read
        Bytes Expected;
    } cases[] = {
        {"sox, 24-bit extensible", s24, "sox " + raw24 + " {out}", MakeWavFmt(2, 48000, 24), s24},
        {"ffmpeg, 24-bit extensible", s24,
         "ffmpeg -loglevel error -f s24le -ar 48000 -ac 2 -i {in} -c:a pcm_s24le {out}",
         MakeWavFmt(2, 48000, 24), s24},
        {"ffmpeg, RF64", s24,
         "ffmpeg -loglevel error -f s24le -ar 48000 -ac 2 -i {in} -c:a pcm_s24le -rf64 always "
         "{out}",
         MakeWavFmt(2, 48000, 24), s24},
        {"python wave, 24-bit plain at 96 kHz", s24, "{py} wave {in} {out} 2 96000 24",
         MakeWavFmt(2, 96000, 24), s24},
        {"python struct, 20 valid bits in 24", Valid20(s24), "{py} ext20 {in} {out} 2 48000",
         MakeWavFmt(2, 48000, 24), Valid20(s24)},
        {"ffmpeg, 32-bit integer", s32,
         "ffmpeg -loglevel error -f s32le -ar 44100 -ac 1 -i {in} -c:a pcm_s32le {out}",
         MakeWavFmt(1, 44100, 32), s32},
        {"python wave, 32-bit integer", s32, "{py} wave {in} {out} 1 48000 32",
         MakeWavFmt(1, 48000, 32), s32},
        {"ffmpeg, 32-bit float with fact", f32,
         "ffmpeg -loglevel error -f f32le -ar 48000 -ac 2 -i {in} -c:a pcm_f32le {out}",
         MakeWavFmt(2, 48000, 32, true), f32},
        {"python struct, 32-bit float without fact", f32, "{py} float {in} {out} 2 48000 32",
         MakeWavFmt(2, 48000, 32, true), f32},
        {"sndfile-convert, 32-bit float", s24,
         "{py} wave {in} {out}.24 2 48000 24 && sndfile-convert -float32 {out}.24 {out}",
         MakeWavFmt(2, 48000, 32, true), Int24AsFloats(s24)},
        {"sndfile-convert, 64-bit float", s24,
         "{py} wave {in} {out}.24 2 48000 24 && sndfile-convert -float64 {out}.24 {out}",
         MakeWavFmt(2, 48000, 64, true), Int24AsFloats(s24)},
        {"ffmpeg, 64-bit float", f64,
         "ffmpeg -loglevel error -f f64le -ar 48000 -ac 1 -i {in} -c:a pcm_f64le {out}",
         MakeWavFmt(1, 48000, 64, true), AsFloats(f64)},
        {"python struct, BW64 of 64-bit float", f64, "{py} bw64 {in} {out} 1 48000",
         MakeWavFmt(1, 48000, 64, true), AsFloats(f64)},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Writer);
        const std::string path = Write("w" + std::to_string(n++), c.Samples, c.Command);
        TWavStream source;
        source.Open(path);
        ASSERT_TRUE(source.FileStream) << (Warnings.empty() ? "" : Warnings.back());
        EXPECT_EQ(source.Fmt.nChannels(), c.Format.nChannels());
        EXPECT_EQ(source.Fmt.nSamplesPerSec(), c.Format.nSamplesPerSec());
        EXPECT_EQ(source.Fmt.wBitsPerSample(), c.Format.wBitsPerSample());
        EXPECT_EQ(source.Fmt.IsFloat(), c.Format.IsFloat());
        EXPECT_EQ(FrameAt(source.Length, c.Format.nSamplesPerSec()), Frames);
        // 64-bit floats are read as 32-bit ones.
        TWavFmt target = c.Format;
        if (target.wBitsPerSample() == 64) target.SetBitsPerSample(32);
        EXPECT_TRUE(ReadWhole(source, target) == c.Expected);
    }
    EXPECT_TRUE(Warnings.empty());
}

// sox's own reading of the files it writes as float, beside ours: sox keeps its samples as
// 32-bit integers, so its float file is compared with what sox reads back from it.
TEST_F(ModernWav, SoxFloatFileReadsAsSoxReadsIt) {
    const Bytes f32 = FloatSamples<float>(2 * Frames, 5, 0.999);
    const std::string path = Write("sox-float", f32,
                                   "sox -t raw -r 48000 -e floating-point -b 32 -c 2 {in} -t wav "
                                   "-e floating-point -b 32 {out}");
    std::string said;
    ASSERT_EQ(RunCommand("sox '" + path + "' -t raw -e floating-point -b 32 '" +
                             Dir.Path("sox-float.back") + "'",
                         said),
              0)
        << said;
    TWavStream source;
    source.Open(path);
    ASSERT_TRUE(source.FileStream);
    EXPECT_TRUE(ReadWhole(source, MakeWavFmt(2, 48000, 32, true)) ==
                ReadFile(Dir.Path("sox-float.back")));
}

// A float file read into integers at its own rate gives each sample as the same file read
// into twice the channels does, which takes the rules one sample at a time: NaN, infinities,
// denormals and values beyond full scale among them.
TEST_F(ModernWav, FloatFileIntoIntegersAsSampleBySample) {
    Bytes f32 = FloatSamples<float>(Frames, 8, 1.2);
    const uint32_t specials[] = {0x7FC00000, 0xFFC00001, 0x7F800000, 0xFF800000, 0x00000001,
                                 0x80000000, 0x3F7FFFFF, 0xBF800001, 0x3EFFFFFF, 0x38000000};
    std::memcpy(&f32[4 * 100], specials, sizeof specials);
    const std::string path = Write("specials", f32, "{py} float {in} {out} 1 48000 32");
    TWavStream source;
    source.Open(path);
    ASSERT_TRUE(source.FileStream);
    for (const uint16_t bits : {8, 16, 24}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        const Bytes mono = ReadWhole(source, MakeWavFmt(1, 48000, bits));
        const Bytes stereo = ReadWhole(source, MakeWavFmt(2, 48000, bits));
        ASSERT_EQ(mono.size(), size_t{Frames} * bits / 8);
        ASSERT_EQ(stereo.size(), 2 * mono.size());
        Bytes left;
        for (size_t i = 0; i < mono.size(); i += bits / 8)
            left.insert(left.end(), stereo.begin() + static_cast<std::ptrdiff_t>(2 * i),
                        stereo.begin() + static_cast<std::ptrdiff_t>(2 * i + bits / 8));
        EXPECT_TRUE(mono == left);
    }
}

TEST_F(ModernWav, RefusedEncodingsKeepTheirMessage) {
    const Bytes some = IntSamples(2, 64, 6);
    const std::string ff = "ffmpeg -loglevel error -f s16le -ar 48000 -ac 1 -i {in} ";
    const struct {
        const char* What;
        std::string Command;
    } cases[] = {
        {"mu-law", ff + "-c:a pcm_mulaw {out}"},
        {"A-law", ff + "-c:a pcm_alaw {out}"},
        {"IMA ADPCM", ff + "-c:a adpcm_ima_wav {out}"},
        {"MS ADPCM", ff + "-c:a adpcm_ms {out}"},
        {"MPEG in WAV", "{py} plain {in} {out} 1 48000 0 0x55"},
        {"three channels of 24 bits", "{py} plain {in} {out} 3 48000 24"},
        {"3999 Hz", "{py} plain {in} {out} 1 3999 24"},
        // Above the highest rate: at 10^9 Hz the file's 64 frames, or 50,000, would be shorter
        // than one step of the time grid and open as an empty source.
        {"4,000,001 Hz", "{py} plain {in} {out} 1 4000001 8"},
        {"1,000,000,000 Hz", "{py} plain {in} {out} 1 1000000000 8"},
        {"12 bits", "{py} plain {in} {out} 1 48000 12"},
        {"16-bit float", "{py} plain {in} {out} 1 48000 16 3"},
        {"extensible of another sub-format", "{py} extguid {in} {out} 2 48000 24"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Warnings.clear();
        const std::string path = Write("r" + std::to_string(n++), some, c.Command);
        TWavStream source;
        source.Open(path);
        EXPECT_FALSE(source.FileStream);
        ASSERT_EQ(Warnings.size(), 1u);
        EXPECT_EQ(Warnings[0], MsgUnsupportedFmt);
    }
}

// Valid bits above the container are a broken file, not a format to guess at.
TEST_F(ModernWav, ExtensibleRecordsTheReaderRefuses) {
    const auto extensible = [](uint16_t Bits, uint16_t Valid, uint16_t Sub, uint16_t CbSize) {
        Bytes body(40, 0);
        PutLE16(&body[0], 0xFFFE);
        PutLE16(&body[2], 2);
        PutLE32(&body[4], 48000);
        PutLE16(&body[12], static_cast<uint16_t>(Bits / 8 * 2));
        PutLE16(&body[14], Bits);
        PutLE16(&body[16], CbSize);
        PutLE16(&body[18], Valid);
        PutLE16(&body[24], Sub);
        const uint8_t tail[] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        std::memcpy(&body[26], tail, sizeof tail);
        return Riff({Chunk{"fmt ", body}, Data(Bytes(60))});
    };
    const struct {
        const char* What;
        Bytes File;
        bool Accepted;
    } cases[] = {
        {"24 in 24", extensible(24, 24, 1, 22), true},
        {"no valid bits given", extensible(24, 0, 1, 22), true},
        {"float", extensible(32, 32, 3, 22), true},
        {"28 valid bits in 24", extensible(24, 28, 1, 22), false},
        {"cbSize short of the extension", extensible(24, 24, 1, 0), false},
        {"sub-format mu-law", extensible(8, 8, 7, 22), false},
        {"float of 24 bits", extensible(24, 24, 3, 22), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Warnings.clear();
        TWavStream source;
        source.Open(Dir.Write("x.wav", c.File));
        EXPECT_EQ(static_cast<bool>(source.FileStream), c.Accepted);
        EXPECT_EQ(Warnings, c.Accepted ? std::vector<std::string>{}
                                       : std::vector<std::string>{MsgUnsupportedFmt});
    }
}

// An RF64 file whose "ds64" gives more than 4 GiB of data: the size comes from there, the
// file is sparse, and a read at its far end lands where it should.
TEST_F(ModernWav, Rf64SizesBeyond32BitsComeFromDs64) {
    const uint64_t frames = (uint64_t{1} << 31) + 3; // 6 GiB and a little of 24-bit stereo
    const uint64_t dataSize = frames * 6;
    Bytes head;
    const auto put = [&](const char* Id) { head.insert(head.end(), Id, Id + 4); };
    const auto put32 = [&](uint32_t v) {
        uint8_t b[4];
        PutLE32(b, v);
        head.insert(head.end(), b, b + 4);
    };
    put("RF64");
    put32(0xFFFFFFFF);
    put("WAVE");
    put("ds64");
    put32(28);
    for (const uint64_t v : {uint64_t{0}, dataSize, frames}) { // the RIFF size is not examined
        put32(static_cast<uint32_t>(v));
        put32(static_cast<uint32_t>(v >> 32));
    }
    put32(0);
    put("fmt ");
    put32(16);
    for (const uint32_t v : {0x00020001u, 48000u, 48000u * 6, 0x00180006u}) // PCM 2 ch 24 bits
        put32(v);
    put("data");
    put32(0xFFFFFFFF);
    const std::string path = Dir.Write("big.wav", head);
    // The last frame holds a known sample; everything before it is a hole.
    {
        std::FILE* f = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fseeko(f, static_cast<off_t>(head.size() + dataSize - 6), SEEK_SET), 0);
        const uint8_t last[6] = {1, 2, 3, 4, 5, 6};
        ASSERT_EQ(std::fwrite(last, 1, 6, f), 6u);
        std::fclose(f);
    }
    TWavStream source;
    source.Open(path);
    ASSERT_TRUE(source.FileStream);
    EXPECT_EQ(source.DataSize, dataSize);
    EXPECT_EQ(source.Fmt.wBitsPerSample(), 24);
    const TWavFmt f = MakeWavFmt(2, 48000, 24);
    Bytes frame(6, 0xEE);
    EXPECT_EQ(source.ReadFrames(frame.data(), f, static_cast<int64_t>(frames) - 1, 0, 1), 1);
    EXPECT_EQ(frame, (Bytes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(source.ReadFrames(frame.data(), f, static_cast<int64_t>(frames), 0, 1), 0);
    // The seconds form reaches it as well.
    const Extended last = QuantizeSec(source.Length - 0.001L);
    Bytes span(48000 * 6);
    const Extended got = source.ReadSpan(span.data(), f, last, 1);
    EXPECT_GT(got, 0);
    EXPECT_LT(got, 0.002L);
}

} // namespace
