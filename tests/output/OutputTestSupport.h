#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "output/LowLVPCM.h"

// Polls a condition that another thread makes true.
inline bool WaitUntil(const std::function<bool()>& Condition,
                      std::chrono::milliseconds Timeout = std::chrono::milliseconds(5000)) {
    const auto Deadline = std::chrono::steady_clock::now() + Timeout;
    while (!Condition()) {
        if (std::chrono::steady_clock::now() > Deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Distinct, recognisable contents per block.
inline std::vector<std::vector<uint8_t>> MakeBlocks(size_t Count, size_t Size,
                                                    size_t LastSize = 0) {
    std::vector<std::vector<uint8_t>> Blocks(Count);
    for (size_t I = 0; I < Count; ++I) {
        Blocks[I].resize(I + 1 == Count && LastSize ? LastSize : Size);
        for (size_t J = 0; J < Blocks[I].size(); ++J)
            Blocks[I][J] = static_cast<uint8_t>((I * 37 + J * 11 + J / 256) % 251);
    }
    return Blocks;
}

inline std::vector<uint8_t> Concat(const std::vector<std::vector<uint8_t>>& Blocks) {
    std::vector<uint8_t> All;
    for (const auto& B : Blocks)
        All.insert(All.end(), B.begin(), B.end());
    return All;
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
        FBlocks = std::move(Blocks);
        FNext = 0;
        Pcm.OnBufferEmpty = [this, &Pcm](TThread* Sender) {
            Add("BufferEmpty", Sender);
            const size_t I = FNext.load();
            if (I < FBlocks.size()) {
                FNext = I + 1;
                Pcm.Write(FBlocks[I].data(), static_cast<uint32_t>(FBlocks[I].size()));
            } else {
                Pcm.Write(nullptr, 0);
            }
        };
        Pcm.OnPlayStart = [this](TThread* Sender) { Add("PlayStart", Sender); };
        Pcm.OnPlayStop = [this](TThread* Sender) { Add("PlayStop", Sender); };
        if (WithEnd) Pcm.OnPlayEnd = [this](TThread* Sender) { Add("PlayEnd", Sender); };
    }

    void Add(const std::string& Name, TThread* Sender) {
        std::lock_guard Lock(FMutex);
        FEntries.push_back({Name, Sender, std::this_thread::get_id()});
    }

    std::vector<TEntry> Entries() const {
        std::lock_guard Lock(FMutex);
        return FEntries;
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> Result;
        for (const auto& E : Entries())
            Result.push_back(E.Name);
        return Result;
    }

    size_t Count(const std::string& Name) const {
        size_t N = 0;
        for (const auto& E : Entries())
            N += E.Name == Name;
        return N;
    }

    bool WaitFor(const std::string& Name, size_t Times = 1) const {
        return WaitUntil([&] { return Count(Name) >= Times; });
    }

    void Clear() {
        std::lock_guard Lock(FMutex);
        FEntries.clear();
    }

    size_t BlocksHandedOver() const { return FNext.load(); }
    const std::vector<std::vector<uint8_t>>& Blocks() const { return FBlocks; }

private:
    mutable std::mutex FMutex;
    std::vector<TEntry> FEntries;
    std::vector<std::vector<uint8_t>> FBlocks;
    std::atomic<size_t> FNext{0};
};
