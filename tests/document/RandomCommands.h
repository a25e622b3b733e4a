#pragma once
// Seeded random edit commands on documents: a selection of any shape, then any command as the
// menus offer it, and the invariants every document keeps after each one. Shared by the tests
// that run sequences of commands (the randomized command test, projects, recovery).
#include "EditCommandsFixture.h"
#include "document/CommandStates.h"
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace editcmd {

class TRandomCommands {
public:
    int32_t Pick(int32_t Low, int32_t High) {
        return std::uniform_int_distribution<int32_t>(Low, High)(Rng);
    }
    // A time on the 1/100 s grid, from before the start to past the end of the document.
    Extended Time(const TEditForm& Doc) {
        const int32_t end = int32_t(std::llround(Doc.DocLength * 100));
        return Extended(Pick(-20, end + 150)) / 100;
    }

    void RandomSelection(TEditForm& Doc) {
        static constexpr uint8_t modes[] = {SelNone,       SelAll,         SelTrack,
                                            SelVolumeDrag, SelBalanceDrag, SelHeaders};
        Doc.SelectionMode = modes[Pick(0, 5)];
        Doc.CurrentTrack = Pick(-1, Doc.TrackCount() - 1);
        Doc.SelStart = Time(Doc);
        // Now and then an empty or a backward range.
        const int32_t shape = Pick(0, 9);
        Doc.SelEnd = shape == 0   ? Doc.SelStart
                     : shape == 1 ? Time(Doc)
                                  : Doc.SelStart + Time(Doc) / 3;
        for (const auto& track : Doc.Tracks)
            track->Selected = Pick(0, 2) == 0;
    }

    void RandomCommand(TEditForm& Doc) {
        switch (Pick(0, 12)) {
        case 0:
        case 1:
            Doc.CopySelection();
            break;
        case 2:
            Doc.PasteOverwrite();
            break;
        case 3:
            Doc.PasteInsert();
            break;
        case 4:
            Doc.DeleteSelection();
            break;
        case 5:
            Doc.ClearSelection();
            break;
        case 6:
            Doc.CutSelection();
            break;
        case 7:
            Doc.SplitAtCursor();
            break;
        case 8:
            Doc.DragStartValue = Pick(0, 255);
            Doc.DragEndValue = Pick(0, 255);
            Doc.ApplyVolume();
            break;
        case 9:
            Doc.DragStartValue = Pick(-128, 127);
            Doc.DragEndValue = Pick(-128, 127);
            Doc.ApplyBalance();
            break;
        // Undo and redo only as the menus offer them: a redo past the end of the history
        // would replay the line that laid the opened file, which was never undone.
        case 10:
        case 11:
            if (States(Doc).CanUndo) Doc.UndoGroup();
            break;
        default:
            if (States(Doc).CanRedo) Doc.RedoGroup();
            break;
        }
    }

    static TCommandStates States(const TEditForm& Doc) {
        TCommandStates states;
        Doc.GetCommandStates(states);
        return states;
    }

    static void CheckInvariants(const TEditForm& Doc) {
        Extended longest = 0;
        for (const auto& track : Doc.Tracks) {
            SCOPED_TRACE("track " + std::to_string(track->TrackIndex));
            Extended sum = 0;
            for (const auto& clip : track->Clips) {
                sum += clip->Length;
                if (clip->Source == nullptr) continue;
                EXPECT_LE(clip->Start + clip->Length, clip->Source->Length + 1e-12L)
                    << Describe(*clip);
            }
            EXPECT_EQ(track->Length, sum);
            longest = std::max(longest, track->Length);
        }
        EXPECT_EQ(Doc.DocLength, longest);
        EXPECT_GE(Doc.History.Cursor, 0);
        EXPECT_LE(Doc.History.Cursor, Doc.History.Count());
    }

    std::mt19937 Rng;
};

} // namespace editcmd
