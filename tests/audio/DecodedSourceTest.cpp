// Sources in other formats than WAV, written by independent encoders (flac, sox, ffmpeg, lame,
// oggenc, opusenc): lossless ones read exactly as the independent decoder gives them back,
// lossy ones as ffmpeg (and Opus's own opusdec) decode them, and a clip cut anywhere in a
// lossy source renders the frames a read from its start gives.
#include "RunCommand.h"
#include "WavFixture.h"
#include "audio/AudioTexts.h"
#include "audio/Grov.h"
#include "audio/UOnsetu.h"
#include "audio/WaveStreem.h"
#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace testwav;

namespace {

class DecodedSource : public ::testing::Test {
protected:
    void SetUp() override {
        SetOpenWarningHandler(
            [this](const std::string& Text, const std::string&) { Warnings.push_back(Text); });
    }
    void TearDown() override { SetOpenWarningHandler(nullptr); }

    // Runs Command with {dir} replaced by the test's folder; fails the test when it fails.
    void Run(std::string Command) {
        for (size_t at; (at = Command.find("{dir}")) != std::string::npos;)
            Command.replace(at, 5, "'" + Dir.Path("") + "'");
        std::string said;
        EXPECT_EQ(RunCommand(Command, said), 0) << Command << "\n" << said;
    }

    // The whole source in its own format, every frame its file holds, read in blocks as
    // playback reads them.
    static Bytes ReadWhole(TWavStream& Source) { return ReadWhole(Source, Source.Fmt); }
    // The whole source read into Format.
    static Bytes ReadWhole(TWavStream& Source, const TWavFmt& Format) {
        const TWavFmt& f = Format;
        const int64_t block = f.nSamplesPerSec() / 20;
        Bytes out;
        for (int64_t done = 0;;) {
            out.resize(static_cast<size_t>(done + block) * f.nBlockAlign());
            const int64_t got =
                Source.ReadFrames(out.data() + done * f.nBlockAlign(), f, 0, done, block);
            done += got;
            if (got < block) {
                out.resize(static_cast<size_t>(done) * f.nBlockAlign());
                return out;
            }
        }
    }

    static std::vector<float> Floats(const Bytes& B) {
        std::vector<float> out(B.size() / 4);
        std::memcpy(out.data(), B.data(), out.size() * 4);
        return out;
    }

    TempDir Dir;
    std::vector<std::string> Warnings;
};

// Signed samples as the unsigned bytes of an 8-bit data chunk.
Bytes Unsigned8(Bytes Samples) {
    for (uint8_t& b : Samples)
        b ^= 0x80;
    return Samples;
}

TEST_F(DecodedSource, LosslessFilesReadAsTheirIndependentDecoderGivesThem) {
    // Odd frame counts: no format's block size divides them.
    const uint32_t frames = 44100 + 17;
    const struct {
        const char* Name;
        uint16_t Channels, Bits;
        bool Float;
        const char* File;
        std::string Encode, Decode; // from in.raw to File, from File to out.raw
        bool Companded = false;     // 8-bit codes of 16-bit values: the pair is not lossless
    } cases[] = {
        {"FLAC 16-bit stereo", 2, 16, false, "f.flac",
         "flac -s --force-raw-format --endian=little --sign=signed --channels=2 --bps=16 "
         "--sample-rate=44100 -o {dir}/f.flac {dir}/in.raw",
         "flac -s -d --force-raw-format --endian=little --sign=signed -o {dir}/out.raw "
         "{dir}/f.flac"},
        {"FLAC 24-bit mono", 1, 24, false, "f.flac",
         "flac -s --force-raw-format --endian=little --sign=signed --channels=1 --bps=24 "
         "--sample-rate=44100 -o {dir}/f.flac {dir}/in.raw",
         "flac -s -d --force-raw-format --endian=little --sign=signed -o {dir}/out.raw "
         "{dir}/f.flac"},
        {"FLAC 8-bit stereo", 2, 8, false, "f.flac",
         "flac -s --force-raw-format --endian=little --sign=signed --channels=2 --bps=8 "
         "--sample-rate=44100 -o {dir}/f.flac {dir}/in.raw",
         "flac -s -d --force-raw-format --endian=little --sign=signed -o {dir}/out.raw "
         "{dir}/f.flac"},
        {"AIFF 16-bit stereo", 2, 16, false, "f.aiff",
         "sox -t raw -r 44100 -e signed -b 16 -c 2 -L {dir}/in.raw {dir}/f.aiff",
         "sox {dir}/f.aiff -t raw -e signed -b 16 -L {dir}/out.raw"},
        {"AIFF 8-bit mono", 1, 8, false, "f.aiff",
         "sox -t raw -r 44100 -e signed -b 8 -c 1 {dir}/in.raw {dir}/f.aiff",
         "sox {dir}/f.aiff -t raw -e signed -b 8 {dir}/out.raw"},
        {"AIFF 24-bit mono", 1, 24, false, "f.aiff",
         "sox -t raw -r 44100 -e signed -b 24 -c 1 -L {dir}/in.raw {dir}/f.aiff",
         "sox {dir}/f.aiff -t raw -e signed -b 24 -L {dir}/out.raw"},
        {"AIFF 32-bit stereo", 2, 32, false, "f.aiff",
         "sox -t raw -r 44100 -e signed -b 32 -c 2 -L {dir}/in.raw {dir}/f.aiff",
         "sox {dir}/f.aiff -t raw -e signed -b 32 -L {dir}/out.raw"},
        {"AIFF-C float stereo", 2, 32, true, "f.aifc",
         "ffmpeg -loglevel error -f f32le -ar 44100 -ac 2 -i {dir}/in.raw -c:a pcm_f32be "
         "{dir}/f.aifc",
         "ffmpeg -loglevel error -i {dir}/f.aifc -f f32le {dir}/out.raw"},
        {"CAF 24-bit stereo", 2, 24, false, "f.caf",
         "ffmpeg -loglevel error -f s24le -ar 44100 -ac 2 -i {dir}/in.raw -c:a pcm_s24le "
         "{dir}/f.caf",
         "ffmpeg -loglevel error -i {dir}/f.caf -f s24le {dir}/out.raw"},
        {"CAF 16-bit mono, big-endian", 1, 16, false, "f.caf",
         "ffmpeg -loglevel error -f s16le -ar 44100 -ac 1 -i {dir}/in.raw -c:a pcm_s16be "
         "{dir}/f.caf",
         "ffmpeg -loglevel error -i {dir}/f.caf -f s16le {dir}/out.raw"},
        {"AIFF-C mu-law mono", 1, 16, false, "f.aifc",
         "ffmpeg -loglevel error -f s16le -ar 44100 -ac 1 -i {dir}/in.raw -c:a pcm_mulaw "
         "{dir}/f.aifc",
         "ffmpeg -loglevel error -i {dir}/f.aifc -f s16le {dir}/out.raw", true},
        {"CAF A-law stereo", 2, 16, false, "f.caf",
         "ffmpeg -loglevel error -f s16le -ar 44100 -ac 2 -i {dir}/in.raw -c:a pcm_alaw "
         "{dir}/f.caf",
         "ffmpeg -loglevel error -i {dir}/f.caf -f s16le {dir}/out.raw", true},
        {"W64 16-bit stereo", 2, 16, false, "f.w64",
         "sox -t raw -r 44100 -e signed -b 16 -c 2 -L {dir}/in.raw -t w64 {dir}/f.w64",
         "sox -t w64 {dir}/f.w64 -t raw -e signed -b 16 -L {dir}/out.raw"},
        {"W64 24-bit mono", 1, 24, false, "f.w64",
         "sox -t raw -r 44100 -e signed -b 24 -c 1 -L {dir}/in.raw -t w64 {dir}/f.w64",
         "sox -t w64 {dir}/f.w64 -t raw -e signed -b 24 -L {dir}/out.raw"},
        // Extensible records, which the sound-file library read as integers: noise.
        {"W64 float stereo, by ffmpeg", 2, 32, true, "f.w64",
         "ffmpeg -loglevel error -f f32le -ar 44100 -ac 2 -i {dir}/in.raw -c:a pcm_f32le "
         "{dir}/f.w64",
         "ffmpeg -loglevel error -i {dir}/f.w64 -f f32le {dir}/out.raw"},
        {"W64 32-bit stereo, by ffmpeg", 2, 32, false, "f.w64",
         "ffmpeg -loglevel error -f s32le -ar 44100 -ac 2 -i {dir}/in.raw -c:a pcm_s32le "
         "{dir}/f.w64",
         "ffmpeg -loglevel error -i {dir}/f.w64 -f s32le {dir}/out.raw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes samples =
            c.Float ? FloatPattern(c.Channels, frames, 3) : Pattern(c.Channels, c.Bits, frames, 3);
        Dir.Write("in.raw", samples);
        Run("rm -f {dir}/f.* {dir}/out.raw && " + c.Encode);
        Run(c.Decode);
        Bytes expected = ReadFile(Dir.Path("out.raw"));
        if (!c.Companded) {
            ASSERT_EQ(expected, samples) << "the encoder and decoder pair is lossless";
        }
        if (c.Bits == 8) expected = Unsigned8(expected);

        TWavStream source;
        source.Open(Dir.Path(c.File));
        ASSERT_TRUE(source.FileStream) << (Warnings.empty() ? "" : Warnings.back());
        EXPECT_EQ(source.Fmt.nChannels(), c.Channels);
        EXPECT_EQ(source.Fmt.nSamplesPerSec(), 44100u);
        EXPECT_EQ(source.Fmt.wBitsPerSample(), c.Bits);
        EXPECT_EQ(source.Fmt.IsFloat(), c.Float);
        EXPECT_EQ(source.DataSize, expected.size());
        EXPECT_TRUE(ReadWhole(source) == expected);
    }
    EXPECT_TRUE(Warnings.empty());
}

// A Wave64 file of 64-bit floats, which the sound-file library refused, reads as ffmpeg
// wrote it; a Wave64 file of another encoding still goes to the library.
TEST_F(DecodedSource, Wave64FilesOfDoublesAndOfMuLawRead) {
    Run("ffmpeg -loglevel error -f lavfi -i 'sine=f=440:d=0.5,aformat=s16:48000' "
        "-af volume=0.7 -ac 2 -c:a pcm_f64le {dir}/d.w64");
    Run("ffmpeg -loglevel error -i {dir}/d.w64 -f f32le {dir}/d.raw");
    TWavStream doubles;
    doubles.Open(Dir.Path("d.w64"));
    ASSERT_TRUE(doubles.FileStream) << (Warnings.empty() ? "" : Warnings.back());
    EXPECT_EQ(doubles.Fmt.wBitsPerSample(), 64);
    EXPECT_TRUE(doubles.Fmt.IsFloat());
    EXPECT_EQ(doubles.Fmt.nSamplesPerSec(), 48000u);
    // Read as 32-bit floats, as 64-bit ones always are.
    EXPECT_TRUE(ReadWhole(doubles, MakeWavFmt(2, 48000, 32, true)) == ReadFile(Dir.Path("d.raw")));

    Run("ffmpeg -loglevel error -f lavfi -i 'sine=f=440:d=0.5' -c:a pcm_mulaw {dir}/u.w64");
    Run("ffmpeg -loglevel error -i {dir}/u.w64 -f s16le {dir}/u.raw");
    TWavStream mulaw;
    mulaw.Open(Dir.Path("u.w64"));
    ASSERT_TRUE(mulaw.FileStream) << (Warnings.empty() ? "" : Warnings.back());
    EXPECT_EQ(mulaw.Fmt.wBitsPerSample(), 16);
    EXPECT_TRUE(ReadWhole(mulaw) == ReadFile(Dir.Path("u.raw")));
    EXPECT_TRUE(Warnings.empty());
}

// A lossy source's first frame is the first the file's gapless information keeps (the
// encoder's delay dropped, as ffmpeg and opusdec drop it), and its length is what is left
// once the padding at the end is dropped too.
TEST_F(DecodedSource, LossyFilesReadAsFfmpegDecodesThem) {
    Run("sox -n -r 44100 -c 2 -b 16 {dir}/s44.wav synth 3.3 sine 300-3000 pinknoise vol 0.4");
    Run("sox -n -r 22050 -c 1 -b 16 {dir}/m22.wav synth 2.7 pinknoise vol 0.4");
    Run("sox -n -r 48000 -c 2 -b 16 {dir}/s48.wav synth 3.3 sine 300-3000 pinknoise vol 0.4");
    // Two different decoders of one stream differ in the last bits of their float arithmetic:
    // measured up to 1.6e-6 for MP3 (mpg123 and ffmpeg's) and 2.4e-7 for Vorbis (libvorbis
    // and ffmpeg's); ffmpeg's own Opus decoder strays up to 4.4e-4 from libopus. A frame too
    // early or late differs by about 0.1 in this sound, so each bound still catches it.
    const struct {
        const char* Name;
        const char* File;
        std::string Encode, Decode;
        uint16_t Channels;
        uint32_t Rate;
        double Tolerance;
    } cases[] = {
        {"MP3 stereo", "f.mp3", "lame --quiet -b 128 {dir}/s44.wav {dir}/f.mp3",
         "ffmpeg -loglevel error -i {dir}/f.mp3 -f f32le {dir}/out.raw", 2, 44100, 1e-5},
        {"MP3 mono at 22,050 Hz", "f.mp3", "lame --quiet -m m -b 48 {dir}/m22.wav {dir}/f.mp3",
         "ffmpeg -loglevel error -i {dir}/f.mp3 -f f32le {dir}/out.raw", 1, 22050, 1e-5},
        // Without a Xing header the length is counted frame by frame when the file opens.
        {"MP3 without a Xing header", "f.mp3", "lame --quiet -t -b 128 {dir}/s44.wav {dir}/f.mp3",
         "ffmpeg -loglevel error -i {dir}/f.mp3 -f f32le {dir}/out.raw", 2, 44100, 1e-5},
        {"MP3 after an ID3v2 tag", "f.mp3",
         "lame --quiet -b 160 --add-id3v2 --tt Title --ta Artist {dir}/s44.wav {dir}/f.mp3",
         "ffmpeg -loglevel error -i {dir}/f.mp3 -f f32le {dir}/out.raw", 2, 44100, 1e-5},
        {"Ogg Vorbis stereo", "f.ogg", "oggenc -Q -o {dir}/f.ogg {dir}/s44.wav",
         "ffmpeg -loglevel error -i {dir}/f.ogg -f f32le {dir}/out.raw", 2, 44100, 1e-5},
        {"Ogg Vorbis mono at 22,050 Hz", "f.ogg", "oggenc -Q -o {dir}/f.ogg {dir}/m22.wav",
         "ffmpeg -loglevel error -i {dir}/f.ogg -f f32le {dir}/out.raw", 1, 22050, 1e-5},
        {"Opus stereo, by ffmpeg", "f.opus", "opusenc --quiet {dir}/s48.wav {dir}/f.opus",
         "ffmpeg -loglevel error -i {dir}/f.opus -f f32le {dir}/out.raw", 2, 48000, 1e-3},
        {"Opus stereo, by opusdec", "f.opus", "opusenc --quiet {dir}/s48.wav {dir}/f.opus",
         "opusdec --quiet --float {dir}/f.opus {dir}/out.raw", 2, 48000, 1e-5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Run("rm -f {dir}/f.* {dir}/out.raw && " + c.Encode);
        Run(c.Decode);
        const std::vector<float> expected = Floats(ReadFile(Dir.Path("out.raw")));
        TWavStream source;
        source.Open(Dir.Path(c.File));
        ASSERT_TRUE(source.FileStream) << (Warnings.empty() ? "" : Warnings.back());
        EXPECT_EQ(source.Fmt.nChannels(), c.Channels);
        EXPECT_EQ(source.Fmt.nSamplesPerSec(), c.Rate);
        EXPECT_TRUE(source.Fmt.IsFloat());
        const std::vector<float> got = Floats(ReadWhole(source));
        ASSERT_EQ(got.size(), expected.size());
        double worst = 0;
        for (size_t i = 0; i < got.size(); ++i)
            worst = std::max(worst, std::fabs(double(got[i]) - expected[i]));
        EXPECT_LE(worst, c.Tolerance);
    }
    EXPECT_TRUE(Warnings.empty());
}

// A lossy decoder placed anywhere gives the frames it gives read on from the start: a clip
// cut anywhere renders them bit for bit, in whatever order clips are read.
TEST_F(DecodedSource, ClipCutAnywhereInALossySourceRendersAsAReadFromItsStart) {
    TClipUnitScope unit;
    Run("sox -n -r 44100 -c 2 -b 16 {dir}/s44.wav synth 9.1 sine 300-3000 pinknoise vol 0.4");
    Run("sox -n -r 22050 -c 1 -b 16 {dir}/m22.wav synth 9.1 pinknoise vol 0.4");
    Run("sox -n -r 48000 -c 2 -b 16 {dir}/s48.wav synth 9.1 sine 300-3000 pinknoise vol 0.4");
    Run("lame --quiet -b 128 {dir}/s44.wav {dir}/s.mp3");
    Run("lame --quiet -m m -b 48 {dir}/m22.wav {dir}/m.mp3");
    Run("oggenc -Q -o {dir}/s.ogg {dir}/s44.wav");
    Run("oggenc -Q -o {dir}/m.ogg {dir}/m22.wav");
    Run("opusenc --quiet {dir}/s48.wav {dir}/s.opus");
    std::mt19937 random(29);
    for (const char* file : {"s.mp3", "m.mp3", "s.ogg", "m.ogg", "s.opus"}) {
        SCOPED_TRACE(file);
        TWavStream whole;
        whole.Open(Dir.Path(file));
        ASSERT_TRUE(whole.FileStream);
        const Bytes all = ReadWhole(whole);
        const TWavFmt& f = whole.Fmt;
        TWavStream* source = FindOrOpenSource(Dir.Path(file));
        std::uniform_int_distribution<int64_t> at(0, FrameAt(whole.Length, GridRate) - 1);
        for (int cut = 0; cut < 40; ++cut) {
            TOnsetu clip;
            clip.SetSource(source);
            const Extended start = Extended(at(random)) / GridRate;
            clip.SetSpan(start, std::min<Extended>(whole.Length - start, 0.3L));
            const int64_t first = FrameAt(clip.Start, f.nSamplesPerSec());
            const int64_t n = SpanFrames(0, clip.Length, f.nSamplesPerSec());
            Bytes got(static_cast<size_t>(n) * f.nBlockAlign());
            ASSERT_EQ(clip.RenderFrames(got.data(), f, 0, 0, n), n);
            EXPECT_TRUE(
                std::equal(got.begin(), got.end(),
                           all.begin() + static_cast<std::ptrdiff_t>(first * f.nBlockAlign())))
                << "cut " << cut << " at frame " << first;
        }
    }
}

TEST_F(DecodedSource, FilesNoReaderTakesAndOtherChannelCountsAreRefused) {
    std::mt19937 random(7);
    Bytes noise(20000);
    for (uint8_t& b : noise)
        b = static_cast<uint8_t>(random());
    for (const char* name : {"noise.flac", "noise.mp3", "noise.ogg", "noise.aiff"}) {
        SCOPED_TRACE(name);
        Warnings.clear();
        TWavStream s;
        s.Open(Dir.Write(name, noise));
        EXPECT_FALSE(s.FileStream);
        ASSERT_EQ(Warnings.size(), 1u);
        EXPECT_EQ(Warnings[0], MsgNotWave);
    }
    EXPECT_NE(std::string(MsgNotWave).find("FLAC"), std::string::npos);

    Dir.Write("in.raw", Pattern(3, 16, 4410, 1));
    Run("flac -s --force-raw-format --endian=little --sign=signed --channels=3 --bps=16 "
        "--sample-rate=44100 -o {dir}/three.flac {dir}/in.raw");
    Run("sox -t raw -r 44100 -e signed -b 16 -c 3 -L {dir}/in.raw {dir}/three.aiff");
    Run("sox -n -r 48000 -c 6 -b 16 {dir}/six.wav synth 0.2 sine 440 && "
        "opusenc --quiet {dir}/six.wav {dir}/six.opus");
    // Above the highest rate, as for WAV.
    Run("sox -t raw -r 1000000000 -e signed -b 16 -c 1 -L {dir}/in.raw {dir}/fast.aiff");
    for (const char* name : {"three.flac", "three.aiff", "six.opus", "fast.aiff"}) {
        SCOPED_TRACE(name);
        Warnings.clear();
        TWavStream s;
        s.Open(Dir.Path(name));
        EXPECT_FALSE(s.FileStream);
        ASSERT_EQ(Warnings.size(), 1u);
        EXPECT_EQ(Warnings[0], MsgUnsupportedFmt);
    }
}

// A FLAC file cut short after it opened: the frames it still holds read as before, and those
// it promised and lost are counted, as for a WAV file cut short.
TEST_F(DecodedSource, SoundLostFromAnOpenFileIsCounted) {
    const Bytes samples = Pattern(2, 16, 44100, 5);
    Dir.Write("in.raw", samples);
    Run("flac -s --force-raw-format --endian=little --sign=signed --channels=2 --bps=16 "
        "--sample-rate=44100 -o {dir}/f.flac {dir}/in.raw");
    TWavStream s;
    s.Open(Dir.Path("f.flac"));
    ASSERT_TRUE(s.FileStream);
    std::filesystem::resize_file(Dir.Path("f.flac"),
                                 std::filesystem::file_size(Dir.Path("f.flac")) / 2);
    Bytes out(samples.size());
    int64_t missing = 0;
    const int64_t got = s.ReadFrames(out.data(), s.Fmt, 0, 0, 44100, &missing);
    EXPECT_GT(got, 0);
    EXPECT_LT(got, 44100);
    EXPECT_EQ(got + missing, 44100);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + got * 4, samples.begin()));
}

} // namespace
