#pragma once
// The clipboard: one scratch track per copied track, shared by every document of the process.
#include "audio/Extended.h"
#include "edit/UPart.h"
#include <cstdint>
#include <memory>
#include <vector>

class TClip {
public:
    TClip() = default;
    ~TClip() { Clear(); }
    TClip(const TClip&) = delete;
    TClip& operator=(const TClip&) = delete;

    // Frees every entry with its clips, first to last.
    void Clear();
    // Appends an entry holding Track's content from Start to End; returns its index.
    int32_t AddRange(const TPart& Track, Extended Start, Extended End);
    int32_t Count() const { return static_cast<int32_t>(Entries.size()); }
    // The entry, or null for an index outside the list.
    TPart* Items(int32_t Index) const;

    // The greatest Length among the entries added since the last Clear.
    Extended MaxLength = 0;

private:
    std::vector<std::unique_ptr<TPart>> Entries;
};

// The process-wide clipboard: created at start before any window, freed at the end (before
// the source registry, whose sources its clips use).
extern TClip* Clipboard;
void CreateClipboard();
void FreeClipboard();

class TClipboardScope {
public:
    TClipboardScope() { CreateClipboard(); }
    ~TClipboardScope() { FreeClipboard(); }
    TClipboardScope(const TClipboardScope&) = delete;
    TClipboardScope& operator=(const TClipboardScope&) = delete;
};
