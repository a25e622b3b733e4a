/*
 * Exercises the whole playback component, from property checks to playback, commands, failures and
 * destruction, on a test device whose buffers finish when a test says so. The fixture ties the
 * pieces together: Pcm owns the device, Device points at it, Log supplies the blocks and records
 * the events, and Errors collects what the component reports. A typical playback test sets the
 * format, attaches blocks, calls Play, finishes buffers with Complete or PlayOut, and then
 * compares events, device calls and played bytes. Playback events arrive on the component's
 * threads, so later effects are awaited rather than read at once.
 */
#include "output/LowLVPCM.h"
#include "OutputTestSupport.h"
#include "TestWaveOut.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

// The pool test asks for more memory than exists; the sanitizers should let the
// allocation fail as it would in the program rather than abort.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}
// The sanitizer runtimes look up these two functions by their exact C names at start-up, so the
// names and the C linkage have to stay.
extern "C" const char* __tsan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

using namespace std::chrono_literals;

class LowLVPCMTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<TTestWaveOut>();
        // Taken before the move, since Pcm owns the device from the next line on.
        Device = owned.get();
        Pcm = std::make_unique<TLowLVPCM>(std::move(owned));
        Pcm->SetOnWorkerError([this](const std::string& Message) {
            std::lock_guard lock(ErrorMutex);
            Errors.push_back(Message);
        });
    }

    // 44100 Hz 16-bit stereo with 2048-byte buffers: the worker polls every 5 ms.
    void UseFastFormat(uint16_t Buffers) {
        // 2 channels x 2 bytes x 44100 gives 176,400 bytes a second, so 2048 bytes last about 11
        // ms; the interval is half of that, rounded down.
        Pcm->SetnChannels(2);
        Pcm->SetnSamplesPerSec(44100);
        Pcm->SetwBitsPerSample(16);
        Pcm->SetBufferSize(2048);
        Pcm->SetNumOfBuffers(Buffers);
    }

    // Returns a copy, so a test can compare the list while the worker may still add to it.
    std::vector<std::string> WorkerErrors() {
        std::lock_guard lock(ErrorMutex);
        return Errors;
    }

    bool Stopped() {
        // Asks for both signs of the end: the device handle is gone and the worker is back in its
        // stopped state.
        return Pcm->lhWaveOut() == 0 && Pcm->Worker()->State() == TLowLVPCMThread::stStopped;
    }

    // Lets the worker run a few passes, for checks that something does NOT happen.
    static void Settle() { std::this_thread::sleep_for(40ms); }

    // Completes buffers one at a time until the playback ends by itself.
    void PlayOut() {
        // A pass may find nothing to finish, because the worker refills at its own poll interval,
        // so this repeats until playback has stopped. A failed ASSERT leaves this helper but not
        // the calling test, which goes on to its own checks.
        ASSERT_TRUE(WaitUntil([&] {
            Device->Complete(1);
            return Stopped();
        }));
    }

    std::mutex ErrorMutex;
    std::vector<std::string> Errors;
    TEventLog Log; // outlives Pcm, whose handlers point into it
    // Borrowed from Pcm, so it dangles once Pcm is reset.
    TTestWaveOut* Device = nullptr;
    // Declared last and so destroyed first: the worker is gone before the log, the errors and
    // their mutex.
    std::unique_ptr<TLowLVPCM> Pcm;
};

TEST_F(LowLVPCMTest, NewComponentHasItsDefaults) {
    EXPECT_EQ(Pcm->nChannels(), 1);
    EXPECT_EQ(Pcm->nSamplesPerSec(), 22050u);
    EXPECT_EQ(Pcm->wBitsPerSample(), 8);
    EXPECT_EQ(Pcm->BufferSize(), 4096u);
    EXPECT_EQ(Pcm->NumOfBuffers(), 4);
    EXPECT_EQ(Pcm->DeviceID(), 0xFFFFFFFFu);
    // Read as signed this is -1, which is how WAVE_MAPPER is defined.
    EXPECT_EQ(static_cast<int32_t>(Pcm->DeviceID()), -1);
    EXPECT_EQ(Pcm->lhWaveOut(), 0);
}

TEST_F(LowLVPCMTest, PropertiesRefuseValuesOutOfRangeAndKeepTheOldValue) {
    struct TCase {
        const char* Property;
        // Set takes 32 bits so that one table serves properties of both widths. Values for the
        // 16-bit ones stay at or below 65535; 65536 would be cut to 0 by the cast.
        std::function<void(uint32_t)> Set;
        std::function<uint32_t()> Get;
        std::vector<uint32_t> Refused;
        std::vector<uint32_t> Accepted;
        const char* Message;
    };
    TLowLVPCM& p = *Pcm;
    const std::vector<TCase> cases = {
        {"nChannels",
         [&](uint32_t V) { p.SetnChannels(static_cast<uint16_t>(V)); },
         [&] { return p.nChannels(); },
         {0, 3, 65535},
         {2, 1},
         "nChannel が範囲外です"},
        {"nSamplesPerSec",
         [&](uint32_t V) { p.SetnSamplesPerSec(V); },
         [&] { return p.nSamplesPerSec(); },
         {0, 65536, 0xFFFFFFFFu},
         {1, 65535, 44100},
         "nSamplesPerSec が範囲外です"},
        {"wBitsPerSample",
         [&](uint32_t V) { p.SetwBitsPerSample(static_cast<uint16_t>(V)); },
         [&] { return p.wBitsPerSample(); },
         {0, 12, 24, 32},
         {16, 8},
         "wBitsPerSample が範囲外です"},
        {"BufferSize",
         [&](uint32_t V) { p.SetBufferSize(V); },
         [&] { return p.BufferSize(); },
         {0},
         {1, 0xFFFFFFFFu, 2048},
         "BufferSize が範囲外です"},
        {"NumOfBuffers",
         [&](uint32_t V) { p.SetNumOfBuffers(static_cast<uint16_t>(V)); },
         [&] { return p.NumOfBuffers(); },
         {0, 1024, 65535},
         {1, 1023, 16},
         "NumOfBuffers が範囲外です"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Property);
        for (uint32_t good : c.Accepted) {
            c.Set(good);
            EXPECT_EQ(c.Get(), good);
        }
        // The last accepted value, for example 44100 for nSamplesPerSec, which a refused Set must
        // leave in place.
        const uint32_t kept = c.Get();
        for (uint32_t bad : c.Refused) {
            SCOPED_TRACE(bad);
            try {
                c.Set(bad);
                ADD_FAILURE() << "accepted";
            } catch (const EPropertyError& e) {
                EXPECT_STREQ(e.what(), c.Message);
            }
            EXPECT_EQ(c.Get(), kept);
        }
    }
}

TEST_F(LowLVPCMTest, PlayWithoutBufferEmptyHandlerIsRefusedAndTouchesNothing) {
    try {
        Pcm->Play();
        ADD_FAILURE() << "Play went ahead";
    } catch (const ELowLVPCMError& e) {
        EXPECT_STREQ(e.what(), "OnBufferEmpty に関連付けられていません");
    }
    // Time for a stray worker action to show; the device must not even have been opened.
    Settle();
    EXPECT_TRUE(Device->Calls().empty());
    EXPECT_EQ(Pcm->lhWaveOut(), 0);
}

TEST_F(LowLVPCMTest, PollIntervalFollowsTheBufferDuration) {
    struct TCase {
        uint16_t Channels;
        uint32_t Rate;
        uint16_t Bits;
        uint32_t BufferSize;
        uint32_t Expected;
    };
    // The interval is half the buffer duration in whole milliseconds, at most 100. The first row
    // lasts 185 ms and gives 92, the third lasts 250 ms and gives 100 instead of 125, and one byte
    // at 8000 Hz lasts under a millisecond and gives 0. In the last row a 32-bit product would
    // wrap to 704 and give 0 as well.
    const TCase cases[] = {
        {1, 22050, 8, 4096, 92},
        {2, 44100, 16, 2048, 5},
        {2, 44100, 16, 44100, 100},
        {1, 8000, 8, 1, 0},
        // 4,294,968 x 1000 does not fit in 32 bits; the duration is still about 195 s.
        {1, 22050, 8, 4294968, 100},
    };
    // With no blocks each Play ends by itself, so the cases need no buffers finished.
    Log.Attach(*Pcm, {});
    Pcm->SetNumOfBuffers(1);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.BufferSize);
        Pcm->SetnChannels(c.Channels);
        Pcm->SetnSamplesPerSec(c.Rate);
        Pcm->SetwBitsPerSample(c.Bits);
        Pcm->SetBufferSize(c.BufferSize);
        Pcm->Play();
        EXPECT_EQ(Pcm->Worker()->PollInterval(), c.Expected);
        ASSERT_TRUE(WaitUntil([&] { return Stopped(); }));
    }
}

TEST_F(LowLVPCMTest, DeviceGetsTheFormatRecordAndTheDeviceNumber) {
    UseFastFormat(2);
    Log.Attach(*Pcm, {});
    Pcm->Play();
    WAVEFORMATEX f = Device->Format();
    EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(f.nChannels, 2);
    EXPECT_EQ(f.nSamplesPerSec, 44100u);
    EXPECT_EQ(f.wBitsPerSample, 16);
    // Block align is 2 channels x 16 / 8 = 4 bytes, and the byte rate is 44100 x 4 = 176,400. With
    // one 8-bit channel, as set further down, they come to 1 and 44,100.
    EXPECT_EQ(f.nBlockAlign, 4);
    EXPECT_EQ(f.nAvgBytesPerSec, 176400u);
    EXPECT_EQ(f.cbSize, 0);
    EXPECT_EQ(Device->OpenedDeviceID(), WAVE_MAPPER);

    ASSERT_TRUE(WaitUntil([&] { return Stopped(); }));
    Pcm->SetDeviceID(3);
    Pcm->SetnChannels(1);
    Pcm->SetwBitsPerSample(8);
    Pcm->Play();
    f = Device->Format();
    EXPECT_EQ(Device->OpenedDeviceID(), 3u);
    EXPECT_EQ(f.nBlockAlign, 1);
    EXPECT_EQ(f.nAvgBytesPerSec, 44100u);
}

struct TPlayCase {
    const char* Name;
    uint16_t Buffers;
    size_t Blocks;
    size_t LastSize; // 0: a full buffer
};

// GoogleTest finds this overload by its argument type and prints the case name in failure messages
// instead of the bytes of the struct.
void PrintTo(const TPlayCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class LowLVPCMPlayTest : public LowLVPCMTest, public ::testing::WithParamInterface<TPlayCase> {};

// Every block handed over plays once, in order, and the end comes only after the last one.
TEST_P(LowLVPCMPlayTest, PlaysEveryBlockInOrderThenEnds) {
    const TPlayCase& c = GetParam();
    UseFastFormat(c.Buffers);
    Log.Attach(*Pcm, MakeBlocks(c.Blocks, 2048, c.LastSize));
    Pcm->Play();

    // The start asks once per buffer, or until the end of data.
    EXPECT_EQ(Log.Count("BufferEmpty"), std::min<size_t>(c.Buffers, c.Blocks + 1));
    PlayOut();
    ASSERT_TRUE(Log.WaitFor("PlayEnd"));

    // Only buffers that played to their end count as played, so an early stop shows here.
    EXPECT_EQ(Device->Played(), Concat(Log.Blocks()));
    EXPECT_EQ(Log.Count("BufferEmpty"), c.Blocks + 1);
    // A buffer is written again only after it came back, so each header carries a block
    // in turn: slot i gets blocks i, i+N, i+2N, ...
    const auto headers = Device->WrittenHeaders();
    ASSERT_EQ(headers.size(), c.Blocks);
    // With 3 buffers and 7 blocks, headers 3 to 6 must repeat headers 0 to 3; with 1023 buffers
    // and 1100 blocks, 77 headers repeat.
    for (size_t i = c.Buffers; i < headers.size(); ++i)
        EXPECT_EQ(headers[i], headers[i - c.Buffers]);

    const auto names = Log.Names();
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[names.size() - 2], "PlayStop");
    EXPECT_EQ(names.back(), "PlayEnd");
    EXPECT_EQ(std::count(names.begin(), names.end(), "PlayStart"), 1);
    // Senders: the worker for its events, the end thread for OnPlayEnd, on their own threads.
    const auto entries = Log.Entries();
    TThread* worker = Pcm->Worker();
    for (const auto& e : entries) {
        if (e.Name == "PlayEnd") {
            EXPECT_NE(e.Sender, worker);
            EXPECT_NE(e.Thread, entries.front().Thread);
        } else {
            EXPECT_EQ(e.Sender, worker) << e.Name;
            EXPECT_EQ(e.Thread, entries.front().Thread) << e.Name;
        }
        EXPECT_NE(e.Thread, std::this_thread::get_id());
    }
    EXPECT_TRUE(WorkerErrors().empty());
}

// The rows include a single buffer, data that ends before the buffers are filled, and 1023
// buffers, the highest count the property takes. The names become part of the test names, so they
// have to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LowLVPCMPlayTest,
                         ::testing::Values(TPlayCase{"OneBufferRefilledInPlace", 1, 5, 1000},
                                           TPlayCase{"EndOnThirdRequest", 4, 2, 0},
                                           TPlayCase{"EndWhileBlocksQueued", 4, 10, 0},
                                           TPlayCase{"ShortLastBlock", 3, 7, 6},
                                           TPlayCase{"ManyBuffers", 1023, 1100, 0}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(LowLVPCMTest, EndOfDataOnThirdRequestQueuesOnlyTwoBlocks) {
    UseFastFormat(4);
    Log.Attach(*Pcm, MakeBlocks(2, 2048));
    Pcm->Play();
    EXPECT_EQ(Log.Count("BufferEmpty"), 3u);
    // The device is paused before the first write and restarted after the last, so it cannot begin
    // before the first blocks are queued.
    EXPECT_EQ(Device->Calls(),
              (std::vector<std::string>{"Open", "Pause", "Write", "Write", "Restart"}));
    ASSERT_TRUE(Log.WaitFor("PlayStart"));

    Device->Complete(1);
    Settle();
    EXPECT_NE(Pcm->lhWaveOut(), 0);
    EXPECT_EQ(Log.Count("PlayStop"), 0u);

    Device->Complete(1);
    ASSERT_TRUE(Log.WaitFor("PlayEnd"));
    EXPECT_EQ(Log.Names(), (std::vector<std::string>{"BufferEmpty", "BufferEmpty", "BufferEmpty",
                                                     "PlayStart", "PlayStop", "PlayEnd"}));
    EXPECT_EQ(Pcm->lhWaveOut(), 0);
}

TEST_F(LowLVPCMTest, EndOfDataOnFirstRequestOpensAndClosesInOnePass) {
    UseFastFormat(4);
    Log.Attach(*Pcm, {});
    Pcm->Play();
    ASSERT_TRUE(Log.WaitFor("PlayEnd"));
    EXPECT_EQ(Log.Names(),
              (std::vector<std::string>{"BufferEmpty", "PlayStart", "PlayStop", "PlayEnd"}));
    // No block was written, yet the device goes through a full open and close, and PlayStart and
    // PlayStop still fire.
    EXPECT_EQ(Device->Calls(),
              (std::vector<std::string>{"Open", "Pause", "Restart", "Reset", "Close"}));
    EXPECT_TRUE(WaitUntil([&] { return Stopped(); }));
}

TEST_F(LowLVPCMTest, NaturalEndWithoutStopOrEndHandlers) {
    UseFastFormat(2);
    Log.Attach(*Pcm, MakeBlocks(3, 2048), false);
    Pcm->OnPlayStop = nullptr;
    Pcm->Play();
    PlayOut();
    EXPECT_EQ(Log.Count("PlayStart"), 1u);
    EXPECT_EQ(Device->Played(), Concat(Log.Blocks()));
    EXPECT_FALSE(Device->IsOpen());
    EXPECT_TRUE(WorkerErrors().empty());
}

TEST_F(LowLVPCMTest, TogglePauseTwiceReturnsToPlaying) {
    UseFastFormat(4);
    Log.Attach(*Pcm, MakeBlocks(100, 2048));
    Pcm->Play();
    ASSERT_TRUE(Log.WaitFor("PlayStart"));

    Pcm->TogglePause();
    EXPECT_EQ(Pcm->Worker()->State(), TLowLVPCMThread::stPaused);
    EXPECT_TRUE(Device->IsPaused());
    EXPECT_NE(Pcm->lhWaveOut(), 0);
    // While paused no finished buffer is looked at.
    const size_t asked = Log.Count("BufferEmpty");
    // This finished buffer stays unnoticed until the second toggle, which then leads to one more
    // request.
    Device->Complete(1);
    Settle();
    EXPECT_EQ(Log.Count("BufferEmpty"), asked);

    Pcm->TogglePause();
    EXPECT_EQ(Pcm->Worker()->State(), TLowLVPCMThread::stPlaying);
    EXPECT_FALSE(Device->IsPaused());
    EXPECT_TRUE(Log.WaitFor("BufferEmpty", asked + 1));
}

TEST_F(LowLVPCMTest, RestartWhilePlayingAndPauseWhilePausedAreIgnored) {
    UseFastFormat(4);
    Log.Attach(*Pcm, MakeBlocks(100, 2048));
    Pcm->Play();
    const auto callsOf = [&](const std::string& Name) {
        const auto calls = Device->Calls();
        return std::count(calls.begin(), calls.end(), Name);
    };
    const auto restarts = callsOf("Restart");
    Pcm->Resume();
    EXPECT_EQ(callsOf("Restart"), restarts);
    EXPECT_EQ(Pcm->Worker()->State(), TLowLVPCMThread::stPlaying);

    Pcm->TogglePause();
    const auto pauses = callsOf("Pause");
    // A toggle would resume at this point, so the pause command goes to the worker directly.
    Pcm->Worker()->SendCommand(TLowLVPCMThread::cmdPause);
    EXPECT_EQ(callsOf("Pause"), pauses);
    EXPECT_EQ(Pcm->Worker()->State(), TLowLVPCMThread::stPaused);

    Pcm->Resume();
    EXPECT_EQ(callsOf("Restart"), restarts + 1);
    EXPECT_EQ(Pcm->Worker()->State(), TLowLVPCMThread::stPlaying);
}

TEST_F(LowLVPCMTest, StopWhilePausedClosesAndFiresOnlyPlayStop) {
    UseFastFormat(4);
    Log.Attach(*Pcm, MakeBlocks(100, 2048));
    Pcm->Play();
    Pcm->TogglePause();
    Pcm->Stop();
    // Stop returns after the worker has closed the device, so handle and device are checked
    // without waiting.
    EXPECT_EQ(Pcm->lhWaveOut(), 0);
    EXPECT_FALSE(Device->IsOpen());
    ASSERT_TRUE(Log.WaitFor("PlayStop"));
    Settle();
    EXPECT_EQ(Log.Count("PlayEnd"), 0u);
    EXPECT_EQ(Log.Count("PlayStop"), 1u);
}

TEST_F(LowLVPCMTest, CommandsWhileStoppedDoNothing) {
    Log.Attach(*Pcm, MakeBlocks(3, 100));
    Pcm->Stop();
    // A toggle in the stopped state must not start playback, although blocks are attached.
    Pcm->TogglePause();
    Pcm->Resume();
    Settle();
    EXPECT_TRUE(Log.Entries().empty());
    EXPECT_TRUE(Device->Calls().empty());
    EXPECT_TRUE(Stopped());
}

TEST_F(LowLVPCMTest, PlayWhilePlayingStopsTheOldPlaybackFirst) {
    UseFastFormat(4);
    Log.Attach(*Pcm, MakeBlocks(100, 2048));
    Pcm->Play();
    ASSERT_TRUE(Log.WaitFor("PlayStart"));
    const int32_t first = Pcm->lhWaveOut();
    Log.Clear();

    // The running playback keeps its four buffers; the next Play is the first to use two.
    Pcm->SetNumOfBuffers(2);
    Pcm->Play();
    ASSERT_TRUE(Log.WaitFor("PlayStart"));
    EXPECT_EQ(Log.Names(),
              (std::vector<std::string>{"PlayStop", "BufferEmpty", "BufferEmpty", "PlayStart"}));
    const int32_t second = Pcm->lhWaveOut();
    EXPECT_NE(second, 0);
    EXPECT_NE(second, first);
    const auto calls = Device->Calls();
    // Calls of the first playback come before these seven, which cover the change from one
    // playback to the next.
    const std::vector<std::string> tail(calls.end() - 7, calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Reset", "Close", "Open", "Pause", "Write", "Write",
                                              "Restart"}));
}

TEST_F(LowLVPCMTest, WriteRefusesAFullBufferAndAnOversizedBlock) {
    struct TCase {
        const char* Name;
        uint16_t Buffers;
        std::vector<uint32_t> Writes; // in one later request
        // One entry per write: empty if it was accepted, otherwise the message.
        std::vector<std::string> Expected;
    };
    const std::vector<TCase> cases = {
        {"second write, next buffer still queued",
         4,
         {2048, 2048},
         {"", "バッファがいっぱいです."}},
        {"second write, one buffer", 1, {2048, 16}, {"", "バッファがいっぱいです."}},
        {"larger than BufferSize", 4, {2049}, {"サイズが大きすぎます"}},
        {"exactly BufferSize", 4, {2048}, {""}},
    };
    for (const TCase& C : cases) {
        SCOPED_TRACE(C.Name);
        UseFastFormat(C.Buffers);
        std::vector<char> Data(4096, 1);
        std::atomic<int> Requests{0};
        // Protects results, which the worker fills while the test polls it.
        std::mutex M;
        std::vector<std::string> results;
        Pcm->OnBufferEmpty = [&](TThread*) {
            // One block per buffer goes in first. The request after those has one free buffer, so
            // a single write fits; a second one is refused whether the pool has 4 buffers or 1.
            if (Requests++ < C.Buffers) {
                Pcm->Write(Data.data(), 2048);
                return;
            }
            std::lock_guard lock(M);
            if (!results.empty()) return;
            for (uint32_t length : C.Writes) {
                try {
                    Pcm->Write(Data.data(), length);
                    results.push_back("");
                } catch (const ELowLVPCMError& e) {
                    results.push_back(e.what());
                }
            }
        };
        Pcm->Play();
        Device->Complete(1);
        ASSERT_TRUE(WaitUntil([&] {
            std::lock_guard Lock(M);
            return !results.empty();
        }));
        // Stopped before the lock is taken, because the worker may need M to leave the handler
        // that Stop waits for. The handler's captured locals die at the end of this pass.
        Pcm->Stop();
        std::lock_guard lock(M);
        EXPECT_EQ(results, C.Expected);
    }
    EXPECT_TRUE(WorkerErrors().empty());
}

TEST_F(LowLVPCMTest, RefusedOpenNotifiesOnTheCallersThreadAndStaysStopped) {
    UseFastFormat(4);
    Log.Attach(*Pcm, MakeBlocks(10, 2048));
    Device->SetOpenResult(WAVERR_BADFORMAT);
    std::vector<std::pair<std::string, std::string>> boxes;
    std::vector<std::thread::id> Threads;
    // Runs inside Play on the calling thread, so boxes and Threads need no lock.
    Pcm->OnDeviceUnavailable = [&](const std::string& Text, const std::string& Caption) {
        boxes.emplace_back(Text, Caption);
        Threads.push_back(std::this_thread::get_id());
        EXPECT_EQ(Pcm->lhWaveOut(), 0);
    };
    Pcm->Play();
    ASSERT_EQ(boxes.size(), 1u); // shown before Play returned
    EXPECT_EQ(boxes[0].first, "Wave デバイスを使用できません");
    EXPECT_EQ(boxes[0].second, "Error");
    EXPECT_EQ(Threads[0], std::this_thread::get_id());
    Pcm->Play();
    EXPECT_EQ(boxes.size(), 2u); // once per Start
    Settle();
    EXPECT_TRUE(Stopped());
    EXPECT_TRUE(Log.Entries().empty());

    Device->SetOpenResult(MMSYSERR_NOERROR);
    Pcm->Play();
    EXPECT_TRUE(Log.WaitFor("PlayStart"));
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(WorkerErrors().empty());
}

// A failure on the worker is reported once, releases the caller, and leaves the
// component able to play again.
TEST_F(LowLVPCMTest, WorkerFailuresAreReportedOnceAndTheWorkerStaysUsable) {
    struct TCase {
        const char* Name;
        // Arrange runs after the normal setup and before Play, so it can replace handlers or
        // settings. Act then brings the failure about, and is empty where Play alone is enough.
        std::function<void()> Arrange;
        std::function<void()> Act;
        const char* Message;
        bool PlayStopExpected;
    };
    const std::vector<TCase> cases = {
        {"reset fails on Stop", [&] { Device->SetResetResult(MMSYSERR_ERROR); },
         [&] { Pcm->Stop(); }, "演奏を終了できません。", false},
        {"close fails on Stop", [&] { Device->SetCloseResult(MMSYSERR_ERROR); },
         [&] { Pcm->Stop(); }, "Wave デバイスを開放できません。", false},
        {"reset fails at the natural end", [&] { Device->SetResetResult(MMSYSERR_ERROR); },
         [&] { ASSERT_TRUE(WaitUntil([&] { return Device->Complete(1) == 0 && Stopped(); })); },
         "演奏を終了できません。", false},
        {"handler fails",
         [&] {
             Log.Attach(*Pcm, {});
             Pcm->OnBufferEmpty = [](TThread*) { throw std::runtime_error("mix failed"); };
         },
         [&] {}, "mix failed", false},
        {"pool cannot be had",
         [&] {
             // 1023 buffers of 4 GB come to about 4.4 TB. The setters accept this; the failure
             // comes only once Play needs the memory.
             Pcm->SetBufferSize(0xFFFFFFFFu);
             Pcm->SetNumOfBuffers(1023);
         },
         [&] {}, "メモリが足りません", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        UseFastFormat(4);
        Log.Attach(*Pcm, MakeBlocks(3, 2048));
        Log.Clear();
        {
            std::lock_guard lock(ErrorMutex);
            Errors.clear();
        }
        c.Arrange();
        Pcm->Play();
        c.Act();
        ASSERT_TRUE(WaitUntil([&] { return !WorkerErrors().empty(); }));
        // Gives a second report time to appear before the list is compared.
        Settle();
        EXPECT_EQ(WorkerErrors(), std::vector<std::string>{c.Message});
        EXPECT_TRUE(Stopped());
        EXPECT_FALSE(Device->IsOpen());
        EXPECT_EQ(Log.Count("PlayStop") > 0, c.PlayStopExpected);
        EXPECT_EQ(Log.Count("PlayEnd"), 0u);

        // Usable again with a sound device.
        Device->SetResetResult(MMSYSERR_NOERROR);
        Device->SetCloseResult(MMSYSERR_NOERROR);
        // Also replaces the huge pool settings of the last row, which would fail again.
        UseFastFormat(4);
        Log.Attach(*Pcm, MakeBlocks(3, 2048));
        Log.Clear();
        Pcm->Play();
        PlayOut();
        EXPECT_TRUE(Log.WaitFor("PlayEnd"));
        // Still the one error from the failed playback; the second playback adds none.
        EXPECT_EQ(WorkerErrors().size(), 1u);
    }
}

TEST_F(LowLVPCMTest, HandlerFailureWhilePlayingStopsPlaybackWithPlayStop) {
    UseFastFormat(4);
    Log.Attach(*Pcm, MakeBlocks(4, 2048));
    // A copy of the log's own handler, captured by value below because the property itself is
    // overwritten.
    auto feed = Pcm->OnBufferEmpty;
    Pcm->OnBufferEmpty = [&, feed](TThread* Sender) {
        // The four blocks fill the four buffers at the start, so the throw comes with the fifth
        // request, after Complete(1). Playback has started by then, so PlayStop fires, unlike in
        // the case above where the very first request throws.
        if (Log.BlocksHandedOver() == 4) throw std::runtime_error("mix failed");
        feed(Sender);
    };
    Pcm->Play();
    Device->Complete(1);
    ASSERT_TRUE(WaitUntil([&] { return !WorkerErrors().empty(); }));
    EXPECT_EQ(WorkerErrors(), std::vector<std::string>{"mix failed"});
    EXPECT_TRUE(Log.WaitFor("PlayStop"));
    EXPECT_TRUE(Stopped());
    EXPECT_EQ(Log.Count("PlayEnd"), 0u);
}

TEST_F(LowLVPCMTest, DestroyingWhilePlayingStopsAndCloses) {
    UseFastFormat(4);
    Log.Attach(*Pcm, MakeBlocks(100, 2048));
    Pcm->Play();
    ASSERT_TRUE(Log.WaitFor("PlayStart"));
    Pcm.reset();
    // Checked without waiting, because destruction has to finish the worker's last event first.
    // Device is gone by now, so only the log can be asked.
    EXPECT_EQ(Log.Count("PlayStop"), 1u);
    EXPECT_EQ(Log.Count("PlayEnd"), 0u);
}

TEST_F(LowLVPCMTest, CommandFromAHandlerIsRefusedInsteadOfWaitingForEver) {
    UseFastFormat(2);
    Log.Attach(*Pcm, {});
    std::string refused;
    Pcm->OnPlayStart = [&](TThread*) {
        try {
            // Stop waits for the worker, and this handler is running on it, so the call is refused
            // with an exception. Playback then ends by itself, as there are no blocks.
            Pcm->Stop();
        } catch (const std::logic_error& e) {
            refused = e.what();
        }
    };
    Pcm->Play();
    ASSERT_TRUE(WaitUntil([&] { return Stopped(); }));
    EXPECT_FALSE(refused.empty());
}

// A device that plays in real time: the blocks still come out whole and in order.
TEST(LowLVPCMRealTime, PacedDevicePlaysEveryBlockInOrder) {
    // This device finishes buffers at playing speed without Complete, so the worker's polling has
    // to keep up with it. The 30 blocks hold 59,492 bytes, about a third of a second.
    auto owned = std::make_unique<TTestWaveOut>(TTestWaveOut::TPacing::RealTime);
    TTestWaveOut* device = owned.get();
    TEventLog log;
    TLowLVPCM pcm(std::move(owned));
    pcm.SetnChannels(2);
    pcm.SetnSamplesPerSec(44100);
    pcm.SetwBitsPerSample(16);
    pcm.SetBufferSize(2048);
    pcm.SetNumOfBuffers(4);
    log.Attach(pcm, MakeBlocks(30, 2048, 100));
    pcm.Play();
    ASSERT_TRUE(log.WaitFor("PlayEnd"));
    EXPECT_EQ(device->Played(), Concat(log.Blocks()));
    EXPECT_EQ(pcm.lhWaveOut(), 0);
}

} // namespace
