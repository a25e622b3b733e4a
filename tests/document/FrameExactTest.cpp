// Sound exact to the frame at every rate: a document saved without edits gives back its
// source's data, clips that meet inside a block give every frame once, and random layouts
// save and play as the sum of their tracks, each rendered whole in one span. Real WAV files,
// a real document offscreen, a test device for playback. FRAME_SEED=n runs other layouts.
#include "SettingsScope.h"
#include "SourcesScope.h"
#include "TestWaveOut.h"
#include "WavFixture.h"
#include "audio/Grov.h"
#include "audio/UOnsetu.h"
#include "document/UEditForm.h"
#include "edit/UClip.h"
#include "output/LowLVPCM.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using testwav::Bytes;

// The frame a time falls on: the nearest one. Times here are on the 1/11,025 s grid or whole
// frames, never halfway between two frames.
int64_t FrameOf(Extended Seconds, uint32_t Rate) {
    return static_cast<int64_t>(std::floor(Seconds * Rate + 0.5L));
}

// Sample k of a buffer of integers as a signed value around silence, and back, clipped.
int32_t SampleAt(const Bytes& B, uint16_t Bits, size_t K) {
    if (Bits == 8) return int32_t{B[K]} - 128;
    if (Bits == 16) return static_cast<int16_t>(GetLE16(&B[2 * K]));
    const auto u = static_cast<uint32_t>(B[3 * K] << 8 | B[3 * K + 1] << 16 | B[3 * K + 2] << 24);
    return static_cast<int32_t>(u) / 256;
}
void PutSample(Bytes& B, uint16_t Bits, size_t K, int32_t V) {
    const int32_t top = (1 << (Bits - 1)) - 1;
    const auto u = static_cast<uint32_t>(std::clamp(V, -top - 1, top) + (Bits == 8 ? 128 : 0));
    for (size_t b = 0; b < Bits / 8u; ++b)
        B[Bits / 8u * K + b] = static_cast<uint8_t>(u >> (8 * b));
}
float FloatAt(const Bytes& B, size_t K) {
    float f;
    std::memcpy(&f, &B[4 * K], 4);
    return f;
}

// A sine near full scale, so that sums of two tracks pass full scale both ways.
Bytes Sine(uint16_t Channels, uint16_t Bits, uint32_t Rate, uint32_t Frames, double Hz) {
    Bytes out(size_t(Frames) * Channels * (Bits / 8));
    for (uint32_t f = 0; f < Frames; ++f)
        for (uint16_t c = 0; c < Channels; ++c) {
            const double v = std::sin(2 * std::numbers::pi * Hz * f / Rate + c) * 0.9;
            PutSample(out, Bits, size_t(f) * Channels + c,
                      static_cast<int32_t>(std::lround(v * (Bits == 8 ? 127 : 32767))));
        }
    return out;
}

// A track rendered whole, in one span from its start to its end.
Bytes Whole(TPart& Track, const TWavFmt& Fmt) {
    const uint32_t rate = Fmt.nSamplesPerSec();
    Bytes out(size_t(FrameOf(Track.Length, rate) + 1) * Fmt.nBlockAlign(), 0xEE);
    const Extended rendered = Track.RenderSpan(out.data(), Fmt, 0, Track.Length);
    out.resize(size_t(FrameOf(rendered, rate)) * Fmt.nBlockAlign());
    return out;
}

// The saturating sum of the document's tracks, each rendered whole; silence after a track's
// end up to the longest.
Bytes SumOfTracks(TEditForm& Doc) {
    const TWavFmt& fmt = Doc.OutputFormat;
    const uint16_t bits = fmt.wBitsPerSample();
    std::vector<Bytes> tracks;
    size_t longest = 0;
    for (const auto& track : Doc.Tracks) {
        tracks.push_back(Whole(*track, fmt));
        longest = std::max(longest, tracks.back().size());
    }
    Bytes sum(longest, bits == 8 ? 128 : 0);
    const size_t samples = longest / (bits / 8);
    if (fmt.IsFloat()) {
        // Float tracks add up as floats, in track order, and are never clipped.
        for (size_t k = 0; k < samples; ++k) {
            float v = 0;
            for (const Bytes& t : tracks)
                if (k < t.size() / 4) v += FloatAt(t, k);
            std::memcpy(&sum[4 * k], &v, 4);
        }
        return sum;
    }
    for (size_t k = 0; k < samples; ++k) {
        int32_t v = 0;
        for (const Bytes& t : tracks)
            if (k < t.size() / (bits / 8)) v += SampleAt(t, bits, k);
        PutSample(sum, bits, k, v);
    }
    return sum;
}

// The first frame at which two mixes differ, for a message that says where.
std::string FirstDifference(const Bytes& Got, const Bytes& Want, uint16_t Align) {
    if (Got == Want) return "none";
    size_t k = 0;
    while (k < Got.size() && k < Want.size() && Got[k] == Want[k])
        ++k;
    return "frame " + std::to_string(k / Align) + " of " + std::to_string(Got.size() / Align) +
           " (want " + std::to_string(Want.size() / Align) + ")";
}

class FrameExact : public testing::Test {
protected:
    void SetUp() override {
        SourcesAtStart = SourceList->Count();
        Clipboard->Clear();
    }
    void TearDown() override {
        Doc.reset();
        Clipboard->Clear();
        FreeSourcesFrom(SourcesAtStart);
    }

    TEditForm& NewDocument() {
        Doc.reset();
        auto device = std::make_unique<TTestWaveOut>();
        Device = device.get();
        Doc = std::make_unique<TEditForm>(nullptr, std::move(device));
        return *Doc;
    }
    TWavStream* Source(const std::string& Name, uint16_t Channels, uint32_t Rate, uint16_t Bits,
                       const Bytes& Samples, uint16_t Tag = 1) {
        return FindOrOpenSource(
            Dir.Write(Name, testwav::Canonical(Channels, Rate, Bits, Samples, Tag)));
    }
    Bytes Saved() {
        const std::string path = Dir.Path("saved" + std::to_string(++Saves) + ".wav");
        EXPECT_TRUE(Doc->SaveToFile(path));
        return testwav::DataChunk(path);
    }
    // Plays the whole document through the test device, finishing each buffer at once.
    Bytes Played() {
        Doc->SetPosition(0);
        Doc->PlayCommand(0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Doc->LowLVPCM1->lhWaveOut() != 0 && std::chrono::steady_clock::now() < deadline) {
            Device->Complete(Device->QueuedCount());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        EXPECT_EQ(Doc->LowLVPCM1->lhWaveOut(), 0u) << "the output did not close";
        Doc->StopPlayback();
        return Device->Played();
    }

    testwav::TempDir SettingsDir;
    TSettingsScope Settings{SettingsDir};
    testwav::TempDir Dir;
    std::unique_ptr<TEditForm> Doc;
    TTestWaveOut* Device = nullptr;
    size_t SourcesAtStart = 0;
    int Saves = 0;
};

TEST_F(FrameExact, AnUneditedDocumentSavesItsSourceDataAtEveryRate) {
    const uint32_t rates[] = {4000, 8000, 11025, 16000, 22050, 32000, 37800, 44100, 48000, 96000};
    // Tag 3: float.
    const struct {
        uint16_t Channels, Bits, Tag;
    } formats[] = {{1, 8, 1}, {2, 16, 1}, {2, 24, 1}, {1, 32, 3}};
    for (const uint32_t rate : rates)
        for (const auto& f : formats) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(f.Channels) + " x " +
                         std::to_string(f.Bits) + " bits");
            // Three seconds lie on the 1/11,025 s grid, so the source's length holds every frame.
            const Bytes samples = f.Tag == 3 ? testwav::FloatPattern(f.Channels, 3 * rate, rate)
                                             : testwav::Pattern(f.Channels, f.Bits, 3 * rate, rate);
            TEditForm& doc = NewDocument();
            doc.SetSource(Source(std::to_string(rate) + "-" + std::to_string(f.Bits) + ".wav",
                                 f.Channels, rate, f.Bits, samples, f.Tag));
            ASSERT_EQ(doc.OutputFormat.nSamplesPerSec(), rate);
            const Bytes saved = Saved();
            EXPECT_TRUE(saved == samples)
                << FirstDifference(saved, samples, doc.OutputFormat.nBlockAlign());
        }
}

// Track 2 holds silence up to 0.8 s and then a copy of track 1 from 0.4 s to 2.0 s, pasted
// there: the two clips of track 2 meet inside a save block, and the frame before the block's
// end must hold both tracks.
TEST_F(FrameExact, APasteThatMeetsSilenceInsideABlockKeepsEveryFrame) {
    const struct {
        uint16_t Channels;
        uint32_t Rate;
        int64_t Watched; // the last frame of the block where the clips meet
    } cases[] = {{2, 22050, 17919}, {1, 44100, 35839}, {2, 48000, 38911}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Rate) + " Hz, " + std::to_string(c.Channels) + " channels");
        const uint32_t frames = 3 * c.Rate;
        const Bytes p = Sine(c.Channels, 16, c.Rate, frames, 441);
        TEditForm& doc = NewDocument();
        doc.SetSource(Source("p" + std::to_string(c.Rate) + ".wav", c.Channels, c.Rate, 16, p));
        for (const auto& track : doc.Tracks)
            track->Selected = false;
        doc.SelectionMode = SelTrack;
        doc.CurrentTrack = 0;
        doc.Tracks[0]->Selected = true;
        doc.SelStart = 0.4L;
        doc.SelEnd = 2.0L;
        doc.CopySelection();
        doc.Tracks[0]->Selected = false;
        doc.CurrentTrack = 1;
        doc.Tracks[1]->Selected = true;
        doc.SelStart = doc.SelEnd = 0.8L;
        doc.PasteInsert();

        // What another mixer makes of the same two tracks: sums of source frames, clipped.
        const auto at = [&](Extended Seconds) { return FrameOf(QuantizeSec(Seconds), c.Rate); };
        const int64_t pasteAt = at(0.8L), copyFrom = at(0.4L), copyLength = at(2.0L) - at(0.4L);
        Bytes want(p.size());
        for (int64_t f = 0; f < frames; ++f)
            for (uint16_t ch = 0; ch < c.Channels; ++ch) {
                const size_t k = size_t(f) * c.Channels + ch;
                int32_t v = SampleAt(p, 16, k);
                if (f >= pasteAt && f < pasteAt + copyLength)
                    v += SampleAt(p, 16, size_t(f - pasteAt + copyFrom) * c.Channels + ch);
                PutSample(want, 16, k, v);
            }
        const Bytes saved = Saved();
        EXPECT_TRUE(saved == want) << FirstDifference(saved, want, uint16_t(2 * c.Channels));
        ASSERT_EQ(saved.size(), want.size());
        for (uint16_t ch = 0; ch < c.Channels; ++ch) {
            const size_t k = size_t(c.Watched) * c.Channels + ch;
            EXPECT_EQ(SampleAt(saved, 16, k), SampleAt(want, 16, k)) << "channel " << ch;
        }
    }
}

// Clear and paste with overwrite take out what they put back: with times typed into the
// selection dialog, between two points of the grid, the sound after the range stays where it
// was, frame for frame.
TEST_F(FrameExact, ClearAndOverwriteBetweenGridPointsKeepTheSoundAfterThemInPlace) {
    for (const uint32_t rate : {11025u, 22050u, 48000u})
        for (const bool overwrite : {false, true}) {
            SCOPED_TRACE(std::to_string(rate) + (overwrite ? " overwrite" : " clear"));
            const uint32_t frames = 4 * rate;
            const Bytes p = Sine(1, 16, rate, frames, 441);
            TEditForm& doc = NewDocument();
            doc.SetSource(Source("p" + std::to_string(rate) + ".wav", 1, rate, 16, p));
            doc.SelectionMode = SelHeaders;
            doc.CurrentTrack = 0;
            for (const auto& track : doc.Tracks)
                track->Selected = false;
            doc.Tracks[0]->Selected = true;
            if (overwrite) {
                doc.SelStart = 0.2L;
                doc.SelEnd = 0.6L;
                doc.CopySelection();
            }
            // 3.1 s and 1.05 s lie half way between two points of the 1/11,025 s grid.
            doc.SelStart = 1.05L;
            doc.SelEnd = overwrite ? 1.05L : 3.1L;
            overwrite ? doc.PasteOverwrite() : doc.ClearSelection();
            const Bytes saved = Saved();
            ASSERT_EQ(saved.size(), p.size());
            const int64_t after = FrameOf(QuantizeSec(overwrite ? 1.45L : 3.1L), rate) + 2;
            for (int64_t f = after; f < frames; ++f)
                ASSERT_EQ(SampleAt(saved, 16, size_t(f)), SampleAt(p, 16, size_t(f)))
                    << "frame " << f;
        }
}

// Random documents: tracks laid from sources at several rates and formats, cut and pasted at
// random grid points with silence of odd lengths between, volume and balance at unity. The
// saved mix and the sound handed to the device are, frame for frame, the saturating sum of
// the tracks rendered whole; where every source has the document's format, each track is
// also exactly its clips' source frames laid end to end.
class FrameExactRandom : public FrameExact {
protected:
    int32_t Pick(int32_t Low, int32_t High) {
        return std::uniform_int_distribution<int32_t>(Low, High)(Rng);
    }
    Extended GridTime(Extended Below) { return Extended(Pick(0, int32_t(Below * 11025))) / 11025; }

    // The frames a track must hold when its sources are in the document's format: each
    // clip's source frames from its start, for as many frames as the clip spans.
    static Bytes Laid(const TPart& Track, const TWavFmt& Fmt) {
        const uint32_t rate = Fmt.nSamplesPerSec();
        const uint16_t align = Fmt.nBlockAlign();
        Bytes out;
        Extended at = 0;
        for (const auto& clip : Track.Clips) {
            const int64_t count = FrameOf(at + clip->Length, rate) - FrameOf(at, rate);
            at += clip->Length;
            if (clip->Source == nullptr) {
                out.insert(out.end(), size_t(count) * align, Fmt.wBitsPerSample() == 8 ? 128 : 0);
                continue;
            }
            const Bytes data = testwav::DataChunk(clip->Source->FileName);
            const size_t from = size_t(FrameOf(clip->Start, rate)) * align;
            for (int64_t k = 0; k < count; ++k)
                for (uint16_t b = 0; b < align; ++b) {
                    const size_t i = from + size_t(k) * align + b;
                    // A clip at an odd place may round one frame past the data: silence.
                    out.push_back(i < data.size() ? data[i]
                                                  : (Fmt.wBitsPerSample() == 8 ? 128 : 0));
                }
        }
        return out;
    }

    std::mt19937 Rng;
};

TEST_F(FrameExactRandom, SavedAndPlayedMixesAreTheSumOfTheTracksRenderedWhole) {
    const char* given = std::getenv("FRAME_SEED");
    const uint32_t seed = given != nullptr ? uint32_t(std::strtoul(given, nullptr, 10)) : 20261216u;
    SCOPED_TRACE("FRAME_SEED=" + std::to_string(seed));
    Rng.seed(seed);
    const uint32_t rates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000};
    const int32_t blockFrames[] = {37, 441, 512, 1000, 1024, 2205, 4096};

    // Widths of documents and sources: integers of 8, 16 and 24 bits, and float (bits 32).
    const uint16_t widths[] = {8, 16, 24, 32};
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const uint32_t rate = rates[Pick(0, 7)];
        const uint16_t channels = uint16_t(Pick(1, 2));
        const uint16_t bits = widths[Pick(0, 3)];
        const bool sameFormat = round % 2 == 0;
        TEditForm& doc = NewDocument();
        doc.OutputFormat.Assign(MakeWavFmt(channels, rate, bits, bits == 32));
        const uint16_t align = doc.OutputFormat.nBlockAlign();
        // Now and then a block that is not a whole number of frames.
        doc.OutBufferSize = std::min<int32_t>(
            blockFrames[Pick(0, 6)] * align + Pick(0, 1) * (align - 1), int32_t(MixBufferSize));
        SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(channels) + " x " +
                     std::to_string(bits) + " bits, blocks of " +
                     std::to_string(doc.OutBufferSize) + " bytes");

        std::vector<TWavStream*> sources;
        for (int s = 0; s < 3; ++s) {
            const uint32_t srate = sameFormat ? rate : rates[Pick(0, 7)];
            const uint16_t sch = sameFormat ? channels : uint16_t(Pick(1, 2));
            const uint16_t sbits = sameFormat ? bits : widths[Pick(0, 3)];
            // Lengths off the grid too: a source keeps the grid time below its end.
            const uint32_t frames = uint32_t(Pick(int32_t(srate / 4), int32_t(srate)));
            const uint32_t pattern = uint32_t(Pick(1, 1000));
            sources.push_back(Source("r" + std::to_string(round) + "s" + std::to_string(s) + ".wav",
                                     sch, srate, sbits,
                                     sbits == 32 ? testwav::FloatPattern(sch, frames, pattern)
                                                 : testwav::Pattern(sch, sbits, frames, pattern),
                                     sbits == 32 ? 3 : 1));
        }
        doc.ChangeView(TEditForm::TViewChange::Stale(), [&] {
            for (int32_t t = 0; t < 3; ++t) {
                TPart& track = *doc.Tracks[size_t(t)];
                track.LaySource(sources[size_t(Pick(0, 2))]);
                for (int op = Pick(2, 6); op > 0; --op) {
                    switch (Pick(0, 2)) {
                    case 0: { // paste a span of a source
                        TPart piece(0, nullptr);
                        piece.LaySource(sources[size_t(Pick(0, 2))]);
                        TClip clip;
                        const Extended from = GridTime(piece.Length);
                        clip.AddRange(piece, from, from + GridTime(piece.Length - from));
                        track.InsertSpan(clip.Items(0), GridTime(track.Length + 0.1L),
                                         clip.Items(0)->Length);
                        break;
                    }
                    case 1: // silence of an odd number of grid steps
                        track.InsertSpan(nullptr, GridTime(track.Length),
                                         Extended(2 * Pick(0, 400) + 1) / 11025);
                        break;
                    default: // cut
                        const Extended from = GridTime(track.Length);
                        track.DeleteRange(from, GridTime(track.Length - from));
                        break;
                    }
                }
            }
        });
        doc.UpdateLength();

        const Bytes want = SumOfTracks(doc);
        if (sameFormat)
            for (const auto& track : doc.Tracks) {
                SCOPED_TRACE("track " + std::to_string(track->TrackIndex));
                const Bytes whole = Whole(*track, doc.OutputFormat);
                const Bytes laid = Laid(*track, doc.OutputFormat);
                EXPECT_TRUE(whole == laid) << FirstDifference(whole, laid, align);
            }
        const Bytes saved = Saved();
        EXPECT_TRUE(saved == want) << "saved: " << FirstDifference(saved, want, align);
        const Bytes played = Played();
        EXPECT_TRUE(played == want) << "played: " << FirstDifference(played, want, align);
        if (HasFailure()) return;
    }
}

} // namespace
