#pragma once
// A recovery journal applied to the document made from its snapshot: its blocks redone in
// order, through the document's one way in.
#include "files/RecoveryJournal.h"
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

class TEditForm;

// A block that does not apply as it did: the line it begins on and why.
class EJournalBlockError : public std::runtime_error {
public:
    EJournalBlockError(int64_t LineNumber, size_t BlockIndex, const std::string& Reason)
        : std::runtime_error(Reason), Line(LineNumber), Block(BlockIndex) {}
    int64_t Line;
    size_t Block; // its index in the content's blocks
};

// Applies the first Count blocks (all by default) to Document, made from Content's snapshot.
// Throws EJournalBlockError at a block that does not apply; the document has then taken part
// of it, and is to be made again with the blocks before.
void ApplyJournal(TEditForm& Document, const TJournalContent& Content,
                  size_t Count = std::numeric_limits<size_t>::max());
