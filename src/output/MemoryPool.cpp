#include "output/MemoryPool.h"

#include <algorithm>
#include <cstdint>
#include <new>

TMemoryPool::TMemoryPool(size_t InitialSize) : FNextChunk(std::max<size_t>(InitialSize, 4096)) {
    Grow(FNextChunk);
}

bool TMemoryPool::Grow(size_t AtLeast) {
    const size_t Size = std::max(AtLeast, FNextChunk);
    std::unique_ptr<std::byte[]> Chunk(new (std::nothrow) std::byte[Size]);
    if (!Chunk) return false;
    FCursor = Chunk.get();
    FLeft = Size;
    FChunks.push_back(std::move(Chunk));
    return true;
}

void* TMemoryPool::Allocate(size_t Size, size_t Alignment) {
    auto Fits = [&](size_t& Pad) {
        const auto Address = reinterpret_cast<uintptr_t>(FCursor);
        Pad = (Alignment - Address % Alignment) % Alignment;
        return FCursor != nullptr && Pad <= FLeft && Size <= FLeft - Pad;
    };
    size_t Pad = 0;
    if (!Fits(Pad)) {
        if (Size > SIZE_MAX - Alignment || !Grow(Size + Alignment) || !Fits(Pad)) return nullptr;
    }
    std::byte* Result = FCursor + Pad;
    FCursor = Result + Size;
    FLeft -= Pad + Size;
    return Result;
}
