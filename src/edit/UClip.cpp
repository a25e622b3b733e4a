/*
 * Owns the process's one clipboard and fills it by copying a whole track and trimming the copy,
 * which leaves the source track untouched.
 */
#include "edit/UClip.h"

TClip* Clipboard = nullptr;

namespace {
std::unique_ptr<TClip> OwnedClipboard;
}

void CreateClipboard() {
    OwnedClipboard = std::make_unique<TClip>();
    Clipboard = OwnedClipboard.get();
}

void FreeClipboard() {
    Clipboard = nullptr;
    OwnedClipboard.reset();
}

void TClip::Clear() {
    for (auto& entry : Entries)
        entry.reset();
    Entries.clear();
    MaxLength = 0;
}

int32_t TClip::AddRange(const TPart& Track, Extended Start, Extended End) {
    auto entry = std::make_unique<TPart>(0, nullptr);
    entry->CopyFrom(&Track);
    // The tail goes first, while End still counts from the track's start: for 2 to 5 of 10
    // seconds, 5 to 10 goes, then 0 to 2.
    entry->DeleteRange(End, entry->Length - End);
    entry->DeleteRange(0, Start);
    if (entry->Length > MaxLength) MaxLength = entry->Length;
    Entries.push_back(std::move(entry));
    return Count() - 1;
}

TPart* TClip::Items(int32_t Index) const {
    if (Index < 0 || Index >= Count()) return nullptr;
    return Entries[static_cast<size_t>(Index)].get();
}
