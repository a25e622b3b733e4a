#pragma once
#include "TestWaveOut.h"
#include "WaitUntil.h"
#include "output/LowLVPCM.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Distinct, recognisable contents per block.
inline std::vector<std::vector<uint8_t>> MakeBlocks(size_t Count, size_t Size,
                                                    size_t LastSize = 0) {
    std::vector<std::vector<uint8_t>> blocks(Count);
    for (size_t i = 0; i < Count; ++i) {
        blocks[i].resize(i + 1 == Count && LastSize ? LastSize : Size);
        for (size_t j = 0; j < blocks[i].size(); ++j)
            blocks[i][j] = static_cast<uint8_t>((i * 37 + j * 11 + j / 256) % 251);
    }
    return blocks;
}

inline std::vector<uint8_t> Concat(const std::vector<std::vector<uint8_t>>& Blocks) {
    std::vector<uint8_t> all;
    for (const auto& b : Blocks)
        all.insert(all.end(), b.begin(), b.end());
    return all;
}

// Hooks a component up to a list of blocks and records its events with their threads.
class TEventLog {
public:
    struct TEntry {
        std::string Name;
        TThread* Sender;
        std::thread::id Thread;
    };

    // Each request writes the next block; once they run out, the end of data.
    void Attach(TLowLVPCM& Pcm, std::vector<std::vector<uint8_t>> Blocks, bool WithEnd = true) {
        BlockList = std::move(Blocks);
        NextBlock = 0;
        Pcm.OnBufferEmpty = [this, &Pcm](TThread* Sender) {
            Add("BufferEmpty", Sender);
            const size_t i = NextBlock.load();
            if (i < BlockList.size()) {
                NextBlock = i + 1;
                Pcm.Write(BlockList[i].data(), static_cast<uint32_t>(BlockList[i].size()));
            } else {
                Pcm.Write(nullptr, 0);
            }
        };
        Pcm.OnPlayStart = [this](TThread* Sender) { Add("PlayStart", Sender); };
        Pcm.OnPlayStop = [this](TThread* Sender) { Add("PlayStop", Sender); };
        if (WithEnd) Pcm.OnPlayEnd = [this](TThread* Sender) { Add("PlayEnd", Sender); };
    }

    void Add(const std::string& Name, TThread* Sender) {
        std::lock_guard lock(Mutex);
        EntryLog.push_back({Name, Sender, std::this_thread::get_id()});
    }

    std::vector<TEntry> Entries() const {
        std::lock_guard lock(Mutex);
        return EntryLog;
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> result;
        for (const auto& e : Entries())
            result.push_back(e.Name);
        return result;
    }

    size_t Count(const std::string& Name) const {
        size_t n = 0;
        for (const auto& e : Entries())
            n += e.Name == Name;
        return n;
    }

    bool WaitFor(const std::string& Name, size_t Times = 1) const {
        return WaitUntil([&] { return Count(Name) >= Times; });
    }

    void Clear() {
        std::lock_guard lock(Mutex);
        EntryLog.clear();
    }

    size_t BlocksHandedOver() const { return NextBlock.load(); }
    const std::vector<std::vector<uint8_t>>& Blocks() const { return BlockList; }

private:
    // Protects EntryLog, added to on the worker and the end thread and read by the test.
    mutable std::mutex Mutex;
    std::vector<TEntry> EntryLog;
    std::vector<std::vector<uint8_t>> BlockList;
    std::atomic<size_t> NextBlock{0};
};

// Waits until the worker has made two more loop passes, so that one whole pass began after
// this call: what it has not done by then it was not going to do.
inline bool WaitForPasses(const TLowLVPCMThread& Worker) {
    const uint64_t start = Worker.Passes();
    return WaitUntil([&] { return Worker.Passes() >= start + 2; });
}

// A component on a test device whose buffers the test finishes, its events logged and its
// worker's failures collected.
class OutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<TTestWaveOut>();
        Device = owned.get();
        Pcm = std::make_unique<TLowLVPCM>(std::move(owned));
        Pcm->SetOnWorkerError([this](const std::string& Message) {
            std::lock_guard lock(ErrorMutex);
            Errors.push_back(Message);
        });
    }

    // 44100 Hz 16-bit stereo with 2048-byte buffers: the worker polls every 5 ms.
    void UseFastFormat(uint16_t Buffers) {
        Pcm->SetnChannels(2);
        Pcm->SetnSamplesPerSec(44100);
        Pcm->SetwBitsPerSample(16);
        Pcm->SetBufferSize(2048);
        Pcm->SetNumOfBuffers(Buffers);
    }

    std::vector<std::string> WorkerErrors() {
        std::lock_guard lock(ErrorMutex);
        return Errors;
    }

    void ClearWorkerErrors() {
        std::lock_guard lock(ErrorMutex);
        Errors.clear();
    }

    bool Stopped() {
        return Pcm->lhWaveOut() == 0 && Pcm->Worker()->State() == TLowLVPCMThread::stStopped;
    }

    // The worker has looked at everything true when this was called.
    void Settle() { ASSERT_TRUE(WaitForPasses(*Pcm->Worker())); }

    // Completes buffers one at a time until the playback ends by itself.
    void PlayOut() {
        ASSERT_TRUE(WaitUntil([&] {
            Device->Complete(1);
            return Stopped();
        }));
    }

    // Protects Errors, added to on the worker and read by the test.
    std::mutex ErrorMutex;
    std::vector<std::string> Errors;
    TEventLog Log; // outlives Pcm, whose handlers point into it
    TTestWaveOut* Device = nullptr;
    std::unique_ptr<TLowLVPCM> Pcm;
};
