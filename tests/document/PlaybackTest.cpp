// Playback of a document over real WAV files through a test device whose buffers finish when
// the test says so: what reaches the device, the spans of the play commands, pause and
// resume, stopping, the timer's end detection and the state the frame reads.
#include "SettingsScope.h"
#include "TestWaveOut.h"
#include "WaitUntil.h"
#include "WavFixture.h"
#include "audio/Grov.h"
#include "audio/UOnsetu.h"
#include "document/UEditForm.h"
#include "output/LowLVPCM.h"
#include "view/NumberFormat.h"
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class Playback : public testing::Test {
protected:
    void SetUp() override { NewDocument(); }
    void TearDown() override { Doc.reset(); }

    void NewDocument() {
        auto device = std::make_unique<TTestWaveOut>();
        Device = device.get();
        Doc = std::make_unique<TEditForm>(nullptr, std::move(device));
    }
    // A source of recognisable samples on track Track; the output takes its format.
    testwav::Bytes Lay(int Track, uint16_t Channels, uint32_t Rate, uint16_t Bits,
                       uint32_t Frames) {
        const testwav::Bytes samples =
            testwav::Pattern(Channels, Bits, Frames, static_cast<uint32_t>(Track + 1));
        const std::string path = Dir.Write("t" + std::to_string(++Files) + ".wav",
                                           testwav::Canonical(Channels, Rate, Bits, samples));
        Doc->LaySourceOn(Track, FindOrOpenSource(path));
        Doc->OutputFormat.Assign(MakeWavFmt(Channels, Rate, Bits));
        Doc->UpdateLength();
        return samples;
    }
    bool DeviceOpen() const { return Doc->LowLVPCM1->lhWaveOut() != 0; }
    // Lets the device finish every buffer until the output closes by itself.
    void PlayOut() {
        ASSERT_TRUE(WaitUntil([this] {
            Device->Complete(Device->QueuedCount());
            return !DeviceOpen();
        }));
    }
    TCommandStates States() const {
        TCommandStates states;
        Doc->GetCommandStates(states);
        return states;
    }
    // The bytes of Source from time From to time To (on the 1/11,025 s grid), 8-bit mono at
    // 11,025 Hz.
    static testwav::Bytes Span(const testwav::Bytes& Source, Extended From, Extended To) {
        return {Source.begin() + Trunc(From * 11025 + 0.5L),
                Source.begin() + Trunc(To * 11025 + 0.5L)};
    }

    testwav::TempDir Dir;
    TSettingsScope Settings{Dir};
    int Files = 0; // sources are found by name: every file gets a new one
    TTestWaveOut* Device = nullptr;
    std::unique_ptr<TEditForm> Doc;
};

TEST_F(Playback, PlayFromTheCursorSendsTheMixBlockByBlockAndTheTimerEndsIt) {
    struct Case {
        const char* What;
        uint16_t Channels;
        uint32_t Rate;
        uint16_t Bits;
    };
    const Case cases[] = {{"8-bit mono, one track", 1, 11025, 8},
                          {"16-bit stereo, two tracks", 2, 22050, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        NewDocument();
        const uint32_t frames = c.Rate * 6 + c.Rate / 2; // 6.5 s, off the grid at 22,050 Hz
        const testwav::Bytes first = Lay(0, c.Channels, c.Rate, c.Bits, frames);
        if (c.Bits == 16) Lay(1, c.Channels, c.Rate, c.Bits, frames / 2); // ends half-way
        const Extended cursor = 0.25L;
        Doc->SetPosition(cursor);

        Doc->PlayCommand(0);
        // Play returns with the first buffers queued, the cursor past them.
        const TWavFmt& format = Doc->OutputFormat;
        const Extended block = QuantizeSec(ByteToSec(2048, format));
        EXPECT_EQ(Device->QueuedCount(), 16u);
        EXPECT_NEAR(double(Doc->Position.Get()), double(QuantizeSec(cursor) + 16 * block), 1e-9);
        EXPECT_TRUE(Doc->Playing);
        EXPECT_TRUE(Doc->Timer1->isActive());
        EXPECT_FALSE(States().CanPlay);
        EXPECT_TRUE(States().CanStop);
        // The play line trails the cursor by the sound still queued.
        Doc->Timer1Timer();
        EXPECT_EQ(Doc->PlayLineTime, Doc->Position.Get() - ByteToSec(16 * 2048, format));
        EXPECT_TRUE(Doc->Playing);

        PlayOut();
        Doc->Timer1Timer();
        EXPECT_FALSE(Doc->Playing);
        EXPECT_FALSE(Doc->Timer1->isActive());
        EXPECT_TRUE(States().CanPlay);
        // The cursor stays at the end of what was handed over.
        EXPECT_NEAR(double(Doc->Position.Get()), double(Doc->PlayEnd), 1e-9);

        // Consecutive blocks of the mix, from the cursor to the end.
        testwav::Bytes expected;
        for (Extended at = QuantizeSec(cursor);;) {
            const Extended mixed = Doc->MixDown(Doc->MixBuffer.data(), format, at,
                                                std::min(block, Doc->PlayEnd - at), true);
            if (mixed == 0) break;
            const uint32_t bytes = SecToByte(format, mixed);
            expected.insert(expected.end(), Doc->MixBuffer.begin(), Doc->MixBuffer.begin() + bytes);
            at += mixed;
        }
        const std::vector<uint8_t> played = Device->Played();
        EXPECT_EQ(played.size(), SecToByte(format, Doc->PlayEnd - Doc->PlayStart));
        EXPECT_EQ(Doc->PlayEnd, QuantizeSec(Doc->DocLength));
        EXPECT_TRUE(played == expected);
        if (c.Bits == 8) { // one track alone comes out as it is
            EXPECT_TRUE(played == Span(first, Doc->PlayStart, Doc->PlayEnd));
        }
    }
}

TEST_F(Playback, PlaySelectionSpansWithTheirClampsAndSelectedTracksOnly) {
    const testwav::Bytes sound = Lay(0, 1, 11025, 8, 6 * 11025); // 6 s
    Lay(1, 1, 11025, 8, 6 * 11025);                              // never selected
    Doc->Tracks[0]->Selected = true;
    Doc->SelectionMode = SelTrack;
    Doc->IntroLength = 3;
    struct Case {
        int Mode;
        Extended SelStart, SelEnd;
        Extended Start, End;
    };
    const Case cases[] = {
        {0, 2, 5, 2, 5}, {1, 2, 5, 0, 2},       {2, 2, 5, 5, 6}, {3, 2, 5, 2, 5},
        {4, 2, 5, 2, 5}, {7, 2, 5, 2, 5},       {0, 4, 4, 4, 6}, {4, 1, 2.5L, 0, 2.5L},
        {2, 6, 6, 6, 6}, {3, 4.5L, 5, 4.5L, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " on " << double(c.SelStart)
                                        << " to " << double(c.SelEnd));
        Doc->SelStart = c.SelStart;
        Doc->SelEnd = c.SelEnd;
        const size_t before = Device->Played().size();
        Doc->PlaySelectionCommand(c.Mode);
        EXPECT_EQ(Doc->PlayStart, QuantizeSec(c.Start));
        EXPECT_EQ(Doc->PlayEnd, QuantizeSec(c.End));
        EXPECT_FALSE(Doc->MixAllTracks);
        PlayOut();
        const std::vector<uint8_t> all = Device->Played();
        EXPECT_TRUE(testwav::Bytes(all.begin() + static_cast<ptrdiff_t>(before), all.end()) ==
                    Span(sound, QuantizeSec(c.Start), QuantizeSec(c.End)));
        Doc->Timer1Timer();
        EXPECT_FALSE(Doc->Playing);
        EXPECT_NEAR(double(Doc->Position.Get()), double(Doc->PlayEnd), 1e-9);
    }

    // With no track selected nothing sounds and the output ends at once.
    Doc->Tracks[0]->Selected = false;
    const size_t before = Device->Played().size();
    Doc->PlaySelectionCommand(0);
    PlayOut();
    Doc->Timer1Timer();
    EXPECT_EQ(Device->Played().size(), before);
    EXPECT_FALSE(Doc->Playing);
}

TEST_F(Playback, StopPausesAndPlayResumesWhereItWasThenStopPlaybackReturnsToTheStart) {
    Lay(0, 1, 11025, 8, 6 * 11025);
    Doc->SetPosition(1);
    Doc->PlayCommand(0);
    const Extended handedOver = Doc->Position.Get();

    Doc->StopCommand(); // pause
    EXPECT_TRUE(Device->IsPaused());
    EXPECT_TRUE(DeviceOpen());
    EXPECT_FALSE(Doc->Playing);
    EXPECT_FALSE(Doc->Timer1->isActive());
    EXPECT_TRUE(States().CanPlay);
    EXPECT_FALSE(States().CanStop);
    EXPECT_EQ(Doc->Position.Get(), handedOver);

    Doc->PlayCommand(0); // resumes instead of starting over
    EXPECT_FALSE(Device->IsPaused());
    EXPECT_TRUE(Doc->Playing);
    EXPECT_TRUE(Doc->Timer1->isActive());
    EXPECT_EQ(Doc->Position.Get(), handedOver);
    const std::vector<std::string> calls = Device->Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Open"), 1);
    EXPECT_EQ(calls.back(), "Restart");

    Doc->StopCommand(); // pause, then Stop again resumes; Playing follows at the next tick
    Doc->StopCommand();
    EXPECT_FALSE(Device->IsPaused());
    EXPECT_TRUE(Doc->Timer1->isActive());
    Doc->Timer1Timer();
    EXPECT_TRUE(Doc->Playing);

    Device->Complete(3);
    ASSERT_TRUE(WaitUntil([&] { return Device->QueuedCount() == 16; }));
    Doc->StopPlayback();
    EXPECT_FALSE(DeviceOpen());
    EXPECT_FALSE(Doc->Playing);
    EXPECT_EQ(Doc->Position.Get(), QuantizeSec(1));
    EXPECT_EQ(Doc->PlayLineLeft,
              Trunc(Doc->Position.Get() / Doc->SecPerPixel + 0.5L) - Doc->ScrollBar1->value());

    // The timer notices the closed output at its next tick.
    EXPECT_TRUE(Doc->Timer1->isActive());
    Doc->Timer1Timer();
    EXPECT_FALSE(Doc->Timer1->isActive());
    EXPECT_EQ(Doc->Position.Get(), QuantizeSec(1));

    // Stop with the output closed only starts the timer, whose tick stops it again.
    Doc->StopCommand();
    EXPECT_TRUE(Doc->Timer1->isActive());
    Doc->Timer1Timer();
    EXPECT_FALSE(Doc->Timer1->isActive());
    EXPECT_FALSE(Doc->Playing);
}

TEST_F(Playback, ToStartAndToEndStopAndMoveTheCursor) {
    Lay(0, 1, 11025, 8, 30 * 11025);
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        Doc->SetPosition(10);
        Doc->PlayCommand(0);
        ASSERT_TRUE(DeviceOpen());
        Doc->PlayCommand(mode);
        EXPECT_FALSE(DeviceOpen());
        EXPECT_FALSE(Doc->Playing);
        const Extended expected = mode == 1 ? 0 : Doc->DocLength;
        EXPECT_EQ(Doc->Position.Get(), expected);
        const int64_t column = Trunc(expected / Doc->SecPerPixel + 0.5L);
        EXPECT_EQ(Doc->ScrollBar1->value(), std::clamp<int64_t>(column - Doc->Image3->width() / 2,
                                                                0, Doc->ScrollBar1->maximum()));
        EXPECT_EQ(Doc->PlayLineLeft, column - Doc->ScrollBar1->value());
    }
    Doc->PlayCommand(3); // no such mode
    EXPECT_FALSE(DeviceOpen());
    EXPECT_EQ(Doc->Position.Get(), Doc->DocLength);
}

TEST_F(Playback, AtTheEndOfTheDataThePlayLineAdvancesByTheIntervalOver900) {
    Lay(0, 1, 11025, 8, 30 * 11025);
    Doc->ScrollWhilePlaying = false;
    Doc->SetPosition(29.9L);
    Doc->PlayCommand(0); // everything fits the first buffers
    ASSERT_TRUE(DeviceOpen());
    EXPECT_NEAR(double(Doc->Position.Get()), double(Doc->PlayEnd), 1e-9);
    Doc->ScrollBar1->setValue(0); // the user looks elsewhere; the view stays there
    const Extended start = Doc->PlayLineTime;
    Doc->Timer1Timer();
    EXPECT_EQ(Doc->PlayLineTime, start + 55.0L / 900);
    Doc->Timer1Timer();
    EXPECT_EQ(Doc->PlayLineTime, Doc->PlayEnd); // no further than the end
    EXPECT_TRUE(Doc->Playing);
    EXPECT_EQ(Doc->ScrollBar1->value(), 0);
    EXPECT_EQ(Doc->PlayLineLeft, Trunc(Doc->PlayEnd / Doc->SecPerPixel + 0.5L));

    // Once the output has closed the view jumps to the cursor all the same.
    PlayOut();
    Doc->Timer1Timer();
    EXPECT_FALSE(Doc->Playing);
    EXPECT_EQ(Doc->ScrollBar1->value(),
              std::min<int64_t>(3000 - Doc->Image3->width() / 2, Doc->ScrollBar1->maximum()));

    // The cursor at the end plays nothing: the next tick returns to idle, cursor kept.
    const size_t played = Device->Played().size();
    const Extended cursor = Doc->Position.Get();
    Doc->PlayCommand(0);
    PlayOut();
    EXPECT_EQ(Device->Played().size(), played);
    Doc->Timer1Timer();
    EXPECT_FALSE(Doc->Playing);
    EXPECT_NEAR(double(Doc->Position.Get()), double(cursor), 1e-9);
}

// A buffer count in the settings file that the output would refuse does not stop a new
// document from playing: it starts with a count the output takes.
TEST_F(Playback, ABufferCountFromTheSettingsFileAlwaysPlays) {
    for (const char* count : {"0", "1", "-1", "1024", "65535"}) {
        SCOPED_TRACE(count);
        Settings.Write(QStringLiteral("[再生]\r\nバッファ数=") + QString::fromLatin1(count) +
                       QStringLiteral("\r\n"));
        NewDocument();
        Lay(0, 1, 11025, 8, 11025);
        EXPECT_NO_THROW(Doc->PlayCommand(0));
        EXPECT_TRUE(DeviceOpen());
        EXPECT_EQ(Doc->LowLVPCM1->NumOfBuffers(), Doc->OutBufferCount);
        Doc->StopPlayback();
    }
}

TEST_F(Playback, ARefusedBufferCountStopsTheCommandWithTheComponentsError) {
    Lay(0, 1, 11025, 8, 11025);
    Doc->OutBufferCount = 0;
    try {
        Doc->PlayCommand(0);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "NumOfBuffers が範囲外です");
    }
    // Idle again: Play offered, Stop not.
    EXPECT_FALSE(Doc->Playing);
    EXPECT_TRUE(States().CanPlay);
    EXPECT_FALSE(States().CanStop);
    EXPECT_FALSE(DeviceOpen());
    EXPECT_FALSE(Doc->Timer1->isActive());
    EXPECT_TRUE(Device->Calls().empty());
}

// The status bar's play time is the play line's, what is heard, not the end of the sound
// handed to the output: on 8-bit 22,050 Hz sound sixteen buffers of 2048 bytes run 1.49 s
// ahead. Paused, it stays where the line stopped; stopped, it is the cursor again.
TEST_F(Playback, TheStatusBarShowsThePlayLinesTime) {
    Lay(0, 1, 22050, 8, 22050 * 10);
    Doc->PlayCommand(0);
    ASSERT_GT(Doc->Position.Get(), 1.4L) << "the queue is ahead";
    Doc->Timer1Timer();
    EXPECT_EQ(Doc->StatusPanels[4]->text(), FormatFixed(Doc->PlayLineTime, 8, 3));
    EXPECT_LT(Doc->PlayLineTime, 0.01L);
    Device->Complete(4);
    ASSERT_TRUE(WaitUntil([this] { return Device->QueuedCount() == 16; }));
    Doc->Timer1Timer();
    const QString heard = FormatFixed(Doc->PlayLineTime, 8, 3);
    EXPECT_EQ(Doc->StatusPanels[4]->text(), heard);
    EXPECT_NE(heard, FormatFixed(Doc->Position.Get(), 8, 3));

    Doc->StopCommand(); // paused
    Doc->UpdateStatusBar();
    EXPECT_EQ(Doc->StatusPanels[4]->text(), heard);
    Doc->StopPlayback();
    Doc->UpdateStatusBar();
    EXPECT_EQ(Doc->StatusPanels[4]->text(), FormatFixed(0, 8, 3));
}

} // namespace

// A device without the document's format: the output opens the nearest it takes, 32-bit and
// then 16-bit integers, and the mix reaches it converted by the rules (24 bits shifted left,
// floats scaled, rounded half away from zero and clipped); the document keeps its format.
TEST_F(Playback, ADeviceWithoutTheDocumentsFormatGetsTheMixConverted) {
    using TRefused = std::vector<std::pair<uint16_t, uint16_t>>; // bits and tag
    const struct {
        TWavFmt Format;
        TRefused Refused;
        uint16_t OpenedBits;
    } cases[] = {
        {MakeWavFmt(2, 48000, 24), {{24, 1}}, 32},
        {MakeWavFmt(2, 44100, 32, true), {{32, 3}}, 32},
        {MakeWavFmt(1, 96000, 32, true), {{32, 3}, {32, 1}}, 16},
        {MakeWavFmt(2, 48000, 24), {{24, 1}, {32, 1}}, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Format.wBitsPerSample() << " bits at "
                                        << c.Format.nSamplesPerSec() << " to " << c.OpenedBits);
        NewDocument();
        for (const auto& [bits, tag] : c.Refused)
            Device->RefuseFormat(bits, tag);
        const uint16_t ch = c.Format.nChannels(), bits = c.Format.wBitsPerSample();
        const uint32_t rate = c.Format.nSamplesPerSec();
        const bool isFloat = c.Format.IsFloat();
        for (int track = 0; track < 2; ++track) {
            const uint32_t frames = rate / (track + 2);
            const testwav::Bytes samples =
                isFloat ? testwav::FloatPattern(ch, frames, uint32_t(track + 1))
                        : testwav::Pattern(ch, bits, frames, uint32_t(track + 1));
            const std::string path =
                Dir.Write("t" + std::to_string(++Files) + ".wav",
                          testwav::Canonical(ch, rate, bits, samples, isFloat ? 3 : 1));
            Doc->LaySourceOn(track, FindOrOpenSource(path));
        }
        Doc->OutputFormat.Assign(c.Format);
        Doc->UpdateLength();

        Doc->PlayCommand(0);
        PlayOut();
        EXPECT_EQ(Device->Format().wBitsPerSample, c.OpenedBits);
        EXPECT_EQ(Device->Format().wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(Doc->OutputFormat.wBitsPerSample(), bits);
        EXPECT_EQ(Doc->OutputFormat.IsFloat(), isFloat);

        const std::string saved = Dir.Path("mix" + std::to_string(Files) + ".wav");
        ASSERT_TRUE(Doc->SaveToFile(saved));
        const testwav::Bytes mix = testwav::DataChunk(saved);
        testwav::Bytes expected;
        for (size_t at = 0; at + bits / 8 <= mix.size(); at += bits / 8) {
            double full; // the sample as a fraction of full scale
            if (isFloat) {
                float f;
                std::memcpy(&f, &mix[at], 4);
                full = f;
            } else {
                const auto u = uint32_t(mix[at] << 8 | mix[at + 1] << 16 | mix[at + 2] << 24);
                full = double(int32_t(u)) / 2147483648.0;
            }
            const double scale = c.OpenedBits == 32 ? 2147483648.0 : 32768.0;
            // Integers narrow by truncation toward zero, floats round.
            const double near = isFloat ? std::round(full * scale) : std::trunc(full * scale);
            const double v = std::clamp(near, -scale, scale - 1);
            const auto u = static_cast<uint32_t>(static_cast<int64_t>(v));
            for (int b = 0; b < c.OpenedBits / 8; ++b)
                expected.push_back(static_cast<uint8_t>(u >> (8 * b)));
        }
        const std::vector<uint8_t> played = Device->Played();
        EXPECT_EQ(played.size(), expected.size());
        EXPECT_TRUE(played == expected);
        Doc.reset();
    }
}
