#pragma once
// Sources opened by a test or a benchmark case, freed when it ends: sources are found by
// name, so a file written again under a name must be opened afresh, and hundreds of cases
// must not keep each other's files open.
#include "audio/UOnsetu.h"
#include <cstddef>

// Frees the sources opened after the first Start; the documents reading them must be gone.
inline void FreeSourcesFrom(size_t Start) {
    for (size_t i = Start; i < SourceList->Count(); ++i)
        SourceList->Free(i);
    SourceList->Prune();
}

class TSourcesScope {
public:
    TSourcesScope() : Start(SourceList->Count()) {}
    ~TSourcesScope() { FreeSourcesFrom(Start); }
    TSourcesScope(const TSourcesScope&) = delete;
    TSourcesScope& operator=(const TSourcesScope&) = delete;

private:
    size_t Start;
};
