/*
 * Checks how blocks travel from the OnBufferEmpty handler through Write to the wave device. Attach
 * gives the log a list of blocks, Play makes the worker ask for the first of them, and finishing
 * buffers on the test device brings further requests until the data runs out. The tests compare
 * the order of events in Log with the calls and bytes seen by Device. Requests and device calls
 * are read directly after Play, which returns once the first blocks are queued, while PlayStart
 * and PlayEnd have to be waited for.
 */
#include "OutputTestSupport.h"
#include "TestWaveOut.h"
#include "output/LowLVPCM.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace {

using BufferQueue = OutputTest;

struct TPlayCase {
    const char* Name;
    uint16_t Buffers;
    size_t Blocks;
    size_t LastSize; // 0: a full buffer
};

void PrintTo(const TPlayCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class PlayOrder : public OutputTest, public ::testing::WithParamInterface<TPlayCase> {};

// Every block handed over plays once, in order, and the end comes only after the last one.
TEST_P(PlayOrder, PlaysEveryBlockInOrderThenEnds) {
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
    // The one request beyond the blocks is the one that meets the end of data: 5 blocks give 6
    // requests, and none may follow.
    EXPECT_EQ(Log.Count("BufferEmpty"), c.Blocks + 1);
    // A buffer is written again only after it came back, so each header carries a block
    // in turn: slot i gets blocks i, i+N, i+2N, ...
    const auto headers = Device->WrittenHeaders();
    ASSERT_EQ(headers.size(), c.Blocks);
    for (size_t i = c.Buffers; i < headers.size(); ++i)
        EXPECT_EQ(headers[i], headers[i - c.Buffers]);

    const auto names = Log.Names();
    // With fewer than two names, size() - 2 below would wrap round to a huge index.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[names.size() - 2], "PlayStop");
    EXPECT_EQ(names.back(), "PlayEnd");
    EXPECT_EQ(std::count(names.begin(), names.end(), "PlayStart"), 1);
    // Senders: the worker for its events, the end thread for OnPlayEnd, on their own threads.
    const auto entries = Log.Entries();
    // The first entry is a BufferEmpty from the worker, so its thread id stands for the worker's
    // thread below.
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

INSTANTIATE_TEST_SUITE_P(Cases, PlayOrder,
                         ::testing::Values(TPlayCase{"OneBufferRefilledInPlace", 1, 5, 1000},
                                           TPlayCase{"EndOnThirdRequest", 4, 2, 0},
                                           TPlayCase{"EndWhileBlocksQueued", 4, 10, 0},
                                           TPlayCase{"ShortLastBlock", 3, 7, 6},
                                           TPlayCase{"ManyBuffers", 1023, 1100, 0}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(BufferQueue, EndOfDataOnThirdRequestQueuesOnlyTwoBlocks) {
    UseFastFormat(4);
    Log.Attach(*Pcm, MakeBlocks(2, 2048));
    Pcm->Play();
    EXPECT_EQ(Log.Count("BufferEmpty"), 3u);
    EXPECT_EQ(Device->Calls(),
              (std::vector<std::string>{"Open", "Pause", "Write", "Write", "Restart"}));
    ASSERT_TRUE(Log.WaitFor("PlayStart"));

    // One of the two blocks is still queued, so the device has to stay open although the data has
    // already run out.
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

TEST_F(BufferQueue, EndOfDataOnFirstRequestOpensAndClosesInOnePass) {
    UseFastFormat(4);
    Log.Attach(*Pcm, {});
    Pcm->Play();
    ASSERT_TRUE(Log.WaitFor("PlayEnd"));
    EXPECT_EQ(Log.Names(),
              (std::vector<std::string>{"BufferEmpty", "PlayStart", "PlayStop", "PlayEnd"}));
    EXPECT_EQ(Device->Calls(),
              (std::vector<std::string>{"Open", "Pause", "Restart", "Reset", "Close"}));
    EXPECT_TRUE(WaitUntil([&] { return Stopped(); }));
}

TEST_F(BufferQueue, WriteRefusesAFullBufferAndAnOversizedBlock) {
    struct TCase {
        const char* Name;
        uint16_t Buffers;
        std::vector<uint32_t> Writes; // in one later request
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
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        UseFastFormat(c.Buffers);
        // 4096 bytes, so that even the refused length of 2049 stays inside the source data.
        std::vector<char> data(4096, 1);
        std::atomic<int> requests{0};
        std::mutex resultsMutex; // protects results, written on the worker
        std::vector<std::string> results;
        Pcm->OnBufferEmpty = [&](TThread*) {
            // The first requests fill the buffers with one block each. The writes under test come
            // in the next request, after Complete(1) has given one buffer back; with 4 buffers the
            // second write then finds the others still queued.
            if (requests++ < c.Buffers) {
                Pcm->Write(data.data(), 2048);
                return;
            }
            // Held over the whole loop, so the waiting test sees either no result or the complete
            // list.
            std::lock_guard lock(resultsMutex);
            if (!results.empty()) return;
            for (uint32_t length : c.Writes) {
                try {
                    Pcm->Write(data.data(), length);
                    results.push_back("");
                } catch (const ELowLVPCMError& e) {
                    results.push_back(e.what());
                }
            }
        };
        Pcm->Play();
        Device->Complete(1);
        ASSERT_TRUE(WaitUntil([&] {
            std::lock_guard lock(resultsMutex);
            return !results.empty();
        }));
        // Stop waits for the worker, which may be waiting for resultsMutex in the handler, so it
        // has to come before the lock. It also ends the calls into a handler that refers to locals
        // of this pass.
        Pcm->Stop();
        std::lock_guard lock(resultsMutex);
        EXPECT_EQ(results, c.Expected);
    }
    EXPECT_TRUE(WorkerErrors().empty());
}

// A device that plays in real time: the blocks still come out whole and in order.
TEST(BufferQueueRealTime, PacedDevicePlaysEveryBlockInOrder) {
    // Nothing calls Complete here, because this device finishes buffers by itself. 29 x 2048 + 100
    // = 59,492 bytes at 176,400 bytes a second take about a third of a second.
    auto owned = std::make_unique<TTestWaveOut>(TTestWaveOut::TPacing::RealTime);
    TTestWaveOut* device = owned.get();
    // Declared before pcm and so destroyed after it, since pcm's handlers write to the log until
    // its worker is gone.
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
