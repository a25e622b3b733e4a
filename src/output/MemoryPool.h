#pragma once
#include <cstddef>
#include <memory>
#include <vector>

// A private growable pool: hands out pieces of large chunks and releases them all at once.
// One pool holds one playback's buffers and headers, so no allocation happens per block.
// Thread: one at a time (the worker, or the owner once the worker has ended).
class TMemoryPool {
public:
    explicit TMemoryPool(size_t InitialSize);
    // nullptr when the memory cannot be had.
    void* Allocate(size_t Size, size_t Alignment = alignof(std::max_align_t));

private:
    bool Grow(size_t AtLeast);

    std::vector<std::unique_ptr<std::byte[]>> Chunks;
    std::byte* Cursor = nullptr;
    size_t Left = 0;
    size_t NextChunkSize;
};
