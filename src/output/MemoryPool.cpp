/*
 * Carves aligned pieces off the newest chunk by advancing a cursor, taking another chunk from the
 * heap when a piece does not fit.
 */
#include "output/MemoryPool.h"

#include <algorithm>
#include <cstdint>
#include <new>

TMemoryPool::TMemoryPool(size_t InitialSize) : NextChunkSize(std::max<size_t>(InitialSize, 4096)) {
    Grow(NextChunkSize);
}

bool TMemoryPool::Grow(size_t AtLeast) {
    const size_t size = std::max(AtLeast, NextChunkSize);
    std::unique_ptr<std::byte[]> chunk(new (std::nothrow) std::byte[size]);
    if (!chunk) return false;
    // The old chunk's unused tail is given up; pieces already handed out from it stay valid.
    Cursor = chunk.get();
    Left = size;
    Chunks.push_back(std::move(chunk));
    return true;
}

void* TMemoryPool::Allocate(size_t Size, size_t Alignment) {
    auto fits = [&](size_t& Pad) {
        const auto address = reinterpret_cast<uintptr_t>(Cursor);
        // Address 20, alignment 16: (16 - 4) % 16 = 12; an aligned address gives 16 % 16 = 0.
        Pad = (Alignment - address % Alignment) % Alignment;
        return Cursor != nullptr && Pad <= Left && Size <= Left - Pad;
    };
    size_t pad = 0;
    if (!fits(pad)) {
        // The extra Alignment bytes cover the worst padding.
        if (Size > SIZE_MAX - Alignment || !Grow(Size + Alignment) || !fits(pad)) return nullptr;
    }
    std::byte* result = Cursor + pad;
    Cursor = result + Size;
    Left -= pad + Size;
    return result;
}
