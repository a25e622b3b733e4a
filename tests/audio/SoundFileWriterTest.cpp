// The mix's encoders, writing through a sink over a file: FLAC decodes with flac to exactly what
// was written (a float mix to its 24-bit conversion); Vorbis, Opus and MP3 decode with ffmpeg
// to the sound written, its length and rate kept, and each setting reaches its encoder; a rate
// an encoder does not take is refused before anything is written; a sink that fails fails the
// file, with no reason of the library's in place of the sink's own.
#include "audio/SoundFileWriter.h"
#include "RunCommand.h"
#include "WavFixture.h"
#include "audio/SampleConvert.h"
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace testwav;

namespace {

// A file as the writer's sink; fails every write once Limit bytes have been written.
class TFileSink final : public TByteSink {
public:
    explicit TFileSink(const std::string& Path, uint64_t Limit = UINT64_MAX)
        : Fd(::open(Path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)), Left(Limit) {}
    ~TFileSink() { ::close(Fd); }
    TFileSink(const TFileSink&) = delete;
    TFileSink& operator=(const TFileSink&) = delete;
    bool Write(const uint8_t* Data, uint64_t Count) override {
        if (Count > Left) return false;
        Left -= Count;
        return ::write(Fd, Data, Count) == static_cast<ssize_t>(Count);
    }
    bool Seek(uint64_t Position) override {
        return ::lseek(Fd, static_cast<off_t>(Position), SEEK_SET) >= 0;
    }

private:
    int Fd;
    uint64_t Left;
};

// Two tones, a different one on each channel, at 0.4 of full scale, in Format.
Bytes Tones(const TWavFmt& Format, uint32_t Frames) {
    const TWavFmt single = MakeWavFmt(Format.nChannels(), Format.nSamplesPerSec(), 32, true);
    std::vector<float> samples(size_t{Frames} * Format.nChannels());
    for (uint32_t i = 0; i < Frames; ++i)
        for (uint16_t c = 0; c < Format.nChannels(); ++c)
            samples[size_t{i} * Format.nChannels() + c] = static_cast<float>(
                0.4 * std::sin(2 * M_PI * (440.0 + 330.0 * c) * i / Format.nSamplesPerSec()));
    Bytes out(size_t{Frames} * Format.nBlockAlign());
    ConvertSamples(single, Format, reinterpret_cast<const uint8_t*>(samples.data()), out.data(),
                   Frames);
    return out;
}

std::vector<float> Floats(const Bytes& B) {
    std::vector<float> out(B.size() / 4);
    std::memcpy(out.data(), B.data(), out.size() * 4);
    return out;
}

class SoundFileWriter : public ::testing::Test {
protected:
    // Encodes Samples (whole frames of Format) into Name in blocks of 1,000 frames and the
    // rest, as a save hands them over; whether every step succeeded.
    bool Encode(const std::string& Name, TMixFileType Type, int Setting, const TWavFmt& Format,
                const Bytes& Samples) {
        TFileSink sink(Dir.Path(Name));
        std::string why;
        auto writer = TSoundFileWriter::Open(sink, Type, Setting, Format, why);
        if (writer == nullptr) {
            ADD_FAILURE() << why;
            return false;
        }
        const uint64_t frames = Samples.size() / Format.nBlockAlign();
        for (uint64_t done = 0; done < frames;) {
            const uint64_t n = std::min<uint64_t>(1000, frames - done);
            if (!writer->Write(Samples.data() + done * Format.nBlockAlign(), n)) return false;
            done += n;
        }
        return writer->Close();
    }
    void Run(std::string Command) {
        for (size_t at; (at = Command.find("{dir}")) != std::string::npos;)
            Command.replace(at, 5, "'" + Dir.Path("") + "'");
        std::string said;
        EXPECT_EQ(RunCommand(Command, said), 0) << Command << "\n" << said;
    }
    std::string Said(std::string Command) {
        for (size_t at; (at = Command.find("{dir}")) != std::string::npos;)
            Command.replace(at, 5, "'" + Dir.Path("") + "'");
        std::string said;
        EXPECT_EQ(RunCommand(Command, said), 0) << Command << "\n" << said;
        return said;
    }
    off_t SizeOf(const std::string& Name) const {
        struct stat st {};
        return ::stat(Dir.Path(Name).c_str(), &st) == 0 ? st.st_size : -1;
    }

    TempDir Dir;
};

TEST_F(SoundFileWriter, FlacDecodesToTheSamplesWritten) {
    const uint32_t frames = 30000 + 7; // no block size divides it
    const struct {
        const char* Name;
        TWavFmt Format;
        bool Float;
    } cases[] = {
        {"8-bit mono", MakeWavFmt(1, 11025, 8), false},
        {"16-bit stereo", MakeWavFmt(2, 44100, 16), false},
        {"24-bit mono", MakeWavFmt(1, 48000, 24), false},
        {"float stereo, as 24 bits", MakeWavFmt(2, 44100, 32, true), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes samples =
            c.Float ? FloatPattern(2, frames, 5)
                    : Pattern(c.Format.nChannels(), c.Format.wBitsPerSample(), frames, 5);
        ASSERT_TRUE(Encode("f.flac", TMixFileType::Flac, 5, c.Format, samples));
        Run("flac -s -f -d --force-raw-format --endian=little --sign=signed -o {dir}/out.raw "
            "{dir}/f.flac");
        Bytes expected = samples;
        if (c.Float) {
            const TWavFmt deep = MakeWavFmt(2, 44100, 24);
            expected.assign(size_t{frames} * deep.nBlockAlign(), 0);
            ConvertSamples(c.Format, deep, samples.data(), expected.data(), frames);
        } else if (c.Format.wBitsPerSample() == 8) {
            for (uint8_t& b : expected)
                b ^= 0x80; // flac gives signed bytes
        }
        EXPECT_TRUE(ReadFile(Dir.Path("out.raw")) == expected);
        const std::string info = Said("metaflac --show-sample-rate --show-bps --show-channels "
                                      "{dir}/f.flac");
        const unsigned bits = c.Float ? 24 : c.Format.wBitsPerSample();
        EXPECT_EQ(info, std::to_string(c.Format.nSamplesPerSec()) + "\n" + std::to_string(bits) +
                            "\n" + std::to_string(c.Format.nChannels()) + "\n");
    }
}

// The compression level reaches the encoder: level 8 packs tones tighter than level 0.
TEST_F(SoundFileWriter, FlacLevelReachesTheEncoder) {
    const TWavFmt format = MakeWavFmt(2, 44100, 16);
    const Bytes tones = Tones(format, 44100);
    ASSERT_TRUE(Encode("fast.flac", TMixFileType::Flac, 0, format, tones));
    ASSERT_TRUE(Encode("small.flac", TMixFileType::Flac, 8, format, tones));
    EXPECT_LT(SizeOf("small.flac"), SizeOf("fast.flac") * 9 / 10);
}

// Each lossy file decodes, in ffmpeg, to as many frames as were written at the rate written,
// and to the tones within what the encoder loses.
TEST_F(SoundFileWriter, LossyFilesDecodeToTheSoundWritten) {
    const struct {
        const char* Name;
        TMixFileType Type;
        int Setting;
        TWavFmt Format;
    } cases[] = {
        {"Vorbis, 16-bit stereo", TMixFileType::Vorbis, 5, MakeWavFmt(2, 44100, 16)},
        {"Vorbis, 8-bit mono", TMixFileType::Vorbis, 3, MakeWavFmt(1, 22050, 8)},
        {"Opus, float stereo", TMixFileType::Opus, 128, MakeWavFmt(2, 48000, 32, true)},
        {"Opus, 24-bit mono", TMixFileType::Opus, 48, MakeWavFmt(1, 48000, 24)},
        {"MP3, 16-bit stereo", TMixFileType::Mp3, 192, MakeWavFmt(2, 44100, 16)},
        {"MP3, 16-bit mono at 22,050 Hz", TMixFileType::Mp3, 64, MakeWavFmt(1, 22050, 16)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const uint32_t frames = c.Format.nSamplesPerSec() * 2 + 123;
        const Bytes tones = Tones(c.Format, frames);
        ASSERT_TRUE(Encode("f.lossy", c.Type, c.Setting, c.Format, tones));
        Run("rm -f {dir}/out.raw && ffmpeg -loglevel error -i {dir}/f.lossy -f f32le "
            "{dir}/out.raw");
        const std::vector<float> got = Floats(ReadFile(Dir.Path("out.raw")));
        EXPECT_EQ(got.size(), size_t{frames} * c.Format.nChannels());
        const std::string rate =
            Said("ffprobe -v error -show_entries stream=sample_rate -of csv=p=0 {dir}/f.lossy");
        EXPECT_EQ(rate, std::to_string(c.Format.nSamplesPerSec()) + "\n");
        // The error against the tones, away from the ends, well under the tones themselves.
        const TWavFmt single =
            MakeWavFmt(c.Format.nChannels(), c.Format.nSamplesPerSec(), 32, true);
        std::vector<float> sent(size_t{frames} * c.Format.nChannels());
        ConvertSamples(c.Format, single, tones.data(), reinterpret_cast<uint8_t*>(sent.data()),
                       frames);
        double signal = 0, error = 0;
        const size_t margin = c.Format.nSamplesPerSec() / 10 * c.Format.nChannels();
        for (size_t i = margin; i + margin < std::min(got.size(), sent.size()); ++i) {
            signal += double(sent[i]) * sent[i];
            error += (double(got[i]) - sent[i]) * (double(got[i]) - sent[i]);
        }
        EXPECT_GT(10 * std::log10(signal / error), 20) << "dB of signal over the error";
    }
}

// MP3 is saved at the constant bit rate chosen, held within what its rate allows; Opus's and
// Vorbis's settings change what they spend.
TEST_F(SoundFileWriter, LossySettingsReachTheEncoders) {
    const TWavFmt cd = MakeWavFmt(2, 44100, 16);
    const Bytes tones = Tones(cd, 44100 * 3);
    const struct {
        int Setting;
        uint32_t Rate;
        int Expected;
    } mp3[] = {{128, 44100, 128}, {320, 44100, 320}, {64, 44100, 64},
               {192, 22050, 160}, {32, 11025, 32},   {320, 11025, 64}};
    for (const auto& c : mp3) {
        SCOPED_TRACE(testing::Message() << c.Setting << " kbps at " << c.Rate);
        const TWavFmt format = MakeWavFmt(2, c.Rate, 16);
        ASSERT_TRUE(
            Encode("f.mp3", TMixFileType::Mp3, c.Setting, format, Tones(format, c.Rate * 3)));
        EXPECT_EQ(Said("ffprobe -v error -show_entries stream=bit_rate -of csv=p=0 {dir}/f.mp3"),
                  std::to_string(c.Expected * 1000) + "\n");
    }
    const TWavFmt opus = MakeWavFmt(2, 48000, 16);
    const Bytes opusTones = Tones(opus, 48000 * 3);
    ASSERT_TRUE(Encode("low.opus", TMixFileType::Opus, 48, opus, opusTones));
    ASSERT_TRUE(Encode("high.opus", TMixFileType::Opus, 192, opus, opusTones));
    EXPECT_GT(SizeOf("high.opus"), SizeOf("low.opus") * 2);
    ASSERT_TRUE(Encode("low.ogg", TMixFileType::Vorbis, 1, cd, tones));
    ASSERT_TRUE(Encode("high.ogg", TMixFileType::Vorbis, 9, cd, tones));
    EXPECT_GT(SizeOf("high.ogg"), SizeOf("low.ogg") * 3 / 2);
}

// Rates the library's encoders do not take are refused by name, before a file is begun.
TEST_F(SoundFileWriter, RatesAnEncoderDoesNotTakeAreRefused) {
    const struct {
        TMixFileType Type;
        uint32_t Rate;
        bool Refused;
    } cases[] = {
        {TMixFileType::Opus, 48000, false}, {TMixFileType::Opus, 16000, false},
        {TMixFileType::Opus, 44100, true},  {TMixFileType::Opus, 96000, true},
        {TMixFileType::Mp3, 44100, false},  {TMixFileType::Mp3, 11025, false},
        {TMixFileType::Mp3, 96000, true},   {TMixFileType::Mp3, 4000, true},
        {TMixFileType::Flac, 96000, false}, {TMixFileType::Vorbis, 96000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Type) << " at " << c.Rate);
        const TWavFmt format = MakeWavFmt(2, c.Rate, 16);
        EXPECT_EQ(TSoundFileWriter::Refusal(c.Type, format) != nullptr, c.Refused);
        if (c.Refused) {
            // The library itself would say so only in its own words, once the file was begun.
            TFileSink sink(Dir.Path("refused"));
            std::string why;
            EXPECT_EQ(TSoundFileWriter::Open(sink, c.Type, 0, format, why), nullptr);
            EXPECT_FALSE(why.empty());
        }
    }
}

TEST_F(SoundFileWriter, ASinkThatFailsFailsTheFileWithItsOwnReason) {
    const TWavFmt format = MakeWavFmt(2, 44100, 16);
    const Bytes tones = Tones(format, 44100);
    for (const TMixFileType type : {TMixFileType::Flac, TMixFileType::Vorbis, TMixFileType::Mp3}) {
        SCOPED_TRACE(int(type));
        TFileSink sink(Dir.Path("f"), 2000);
        std::string why;
        auto writer =
            TSoundFileWriter::Open(sink, type, EncoderSettingRange(type).Default, format, why);
        ASSERT_NE(writer, nullptr) << why;
        bool written = true;
        for (uint64_t done = 0; done < 44100 && written; done += 4410)
            written = writer->Write(tones.data() + done * 4, 4410);
        EXPECT_FALSE(written && writer->Close());
        EXPECT_FALSE(writer->Close()) << "a failed file stays failed";
        EXPECT_TRUE(writer->Reason().empty()) << writer->Reason();
    }
}

} // namespace
