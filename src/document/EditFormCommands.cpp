// The edit commands: each acts on the selection and records one group in the history.
#include "document/UEditForm.h"
#include "document/UOption.h"
#include "document/USelect.h"
#include "edit/EditTexts.h"
#include "edit/UClip.h"
#include "files/DocumentSettings.h"
#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// An edit whose change runs on to the document's end.
constexpr Extended ToTheEnd = std::numeric_limits<Extended>::infinity();

// What an edit can change, known before it runs: the lanes of the tracks it touches, from
// From to To. A track that ends before From is filled up to it, so the change starts where
// the first touched track ends at the latest.
using TEditChange = TEditForm::TViewChange;

// Touches the selected tracks, or with Current only the current track.
TEditChange ChangeOf(const TEditForm& Doc, bool Current, Extended From, Extended To = ToTheEnd) {
    TEditChange change = TEditChange::Edit(From, To, std::vector<bool>(Doc.Tracks.size(), false));
    for (size_t i = 0; i < Doc.Tracks.size(); ++i) {
        const TPart& track = *Doc.Tracks[i];
        const bool touched =
            Current ? static_cast<int32_t>(i) == Doc.CurrentTrack : track.Selected.load();
        if (!touched) continue;
        change.Touched[i] = true;
        change.From = std::min(change.From, track.Length);
    }
    return change;
}

// Runs Work, then Finish, also when Work fails: the tracks may have changed before the error,
// and the document must follow them before the error goes on.
template <class W, class F> void FinishingEvenOnError(W&& Work, F&& Finish) {
    try {
        Work();
    } catch (...) {
        Finish();
        throw;
    }
    Finish();
}

// The frame every recording command shares once playback is stopped: through the document's
// one way in, the group with its mark around Work, then Tail; then the redraw of what Change
// names, the selections the group keeps, the journal, the modified flag and the command state.
template <class W, class T>
void RunRecorded(TEditForm& Doc, std::string_view Mark, const TEditChange& Change, W&& Work,
                 T&& Tail) {
    const TSelectionRecord before = Doc.SelectionRecord();
    FinishingEvenOnError(
        [&] {
            Doc.ChangeView(Change, [&] {
                FinishingEvenOnError([&] { Doc.History.RecordGroup(Mark, Work); }, Tail);
            });
        },
        [&] {
            if (Doc.History.LastGroup >= 0)
                Doc.History.Selections[Doc.History.LastGroup] = {before, Doc.SelectionRecord()};
            Doc.JournalCommand(TJournalBlock::TKind::Recorded);
            Doc.UpdateModified();
            Doc.UpdateCommandState();
        });
}

int32_t ClipboardCount() {
    return Clipboard != nullptr ? Clipboard->Count() : 0;
}

// The track the single-track commands act on, or null when CurrentTrack names none (after a
// select-all it is -1).
TPart* CurrentPart(TEditForm& Doc) {
    if (Doc.CurrentTrack < 0 || Doc.CurrentTrack >= Doc.TrackCount()) return nullptr;
    return Doc.Tracks[static_cast<size_t>(Doc.CurrentTrack)].get();
}

// The k-th selected track receives the k-th clipboard entry, the rest silence of the same
// length, so all selected tracks stay in step. Overwrite first removes what the paste covers.
void Paste(TEditForm& Doc, std::string_view Mark, bool Overwrite) {
    Doc.StopPlayback();
    if (ClipboardCount() == 0) {
        Doc.UpdateCommandState();
        return;
    }
    RunRecorded(
        Doc, Mark, ChangeOf(Doc, false, Doc.SelStart),
        [&] {
            int32_t k = 0;
            for (const auto& track : Doc.Tracks) {
                if (!track->Selected) continue;
                const Extended length =
                    Doc.SelStart == Doc.SelEnd ? Clipboard->MaxLength : Doc.SelEnd - Doc.SelStart;
                if (Overwrite) track->DeleteRange(Doc.SelStart, length);
                if (k < Clipboard->Count()) {
                    track->InsertSpan(Clipboard->Items(k), Doc.SelStart, length);
                    ++k;
                } else {
                    track->InsertSpan(nullptr, Doc.SelStart, length);
                }
            }
        },
        [&] { Doc.UpdateLength(); });
}

// A drag's ramp from DragStartValue at SelStart to DragEndValue at SelEnd on the current track.
template <class R> void ApplyRamp(TEditForm& Doc, std::string_view Mark, R Ramp) {
    Doc.StopPlayback();
    RunRecorded(
        Doc, Mark,
        ChangeOf(Doc, true, std::min(Doc.SelStart, Doc.SelEnd), std::max(Doc.SelStart, Doc.SelEnd)),
        [&] {
            if (TPart* track = CurrentPart(Doc))
                (track->*Ramp)(Doc.DragStartValue, Doc.DragEndValue, Doc.SelStart, Doc.SelEnd);
        },
        [&] { Doc.UpdateLength(); });
}

// Undo and redo: the walk, then the document follows its tracks, and the selection of the
// group walked over comes back (the one the group's command ran with for undo, the one it
// left for redo).
template <class W>
void Replay(TEditForm& Doc, W&& Walk, bool Undo, TJournalBlock::TKind Journaled) {
    Doc.StopPlayback();
    FinishingEvenOnError(
        [&] {
            // Redo walks over the group whose mark the cursor rests on; undo stops on it.
            const int32_t redone = Doc.History.Cursor;
            Doc.ChangeView(TEditChange::Whole(),
                           [&] { FinishingEvenOnError(Walk, [&] { Doc.UpdateLength(); }); });
            if (const TGroupSelections* kept =
                    Doc.History.SelectionsAt(Undo ? Doc.History.Cursor : redone))
                Doc.ShowSelection(Undo ? kept->Before : kept->After);
        },
        [&] {
            Doc.JournalCommand(Journaled);
            Doc.UpdateModified();
            Doc.UpdateCommandState();
        });
}

bool SameFormat(const TWavFmt& A, const TWavFmt& B) {
    return A.nChannels() == B.nChannels() && A.nSamplesPerSec() == B.nSamplesPerSec() &&
           A.wBitsPerSample() == B.wBitsPerSample();
}

// The selection dialog speaks of at most 256 tracks (its indices are bytes).
constexpr int32_t DialogTrackLimit = std::numeric_limits<uint8_t>::max() + 1;

} // namespace

void TEditForm::UndoGroup() {
    Replay(
        *this, [this] { History.UndoGroup(Tracks); }, true, TJournalBlock::TKind::Undone);
}

void TEditForm::RedoGroup() {
    Replay(
        *this, [this] { History.RedoGroup(Tracks); }, false, TJournalBlock::TKind::Redone);
}

void TEditForm::CopySelection() {
    StopPlayback();
    if (SelStart > SelEnd) std::swap(SelStart, SelEnd);
    const bool rangeMode =
        SelectionMode == SelAll || SelectionMode == SelTrack || SelectionMode == SelHeaders;
    if (SelStart < SelEnd && rangeMode && Clipboard != nullptr) {
        Clipboard->Clear();
        for (const auto& track : Tracks)
            if (track->Length > 0 && track->Selected) Clipboard->AddRange(*track, SelStart, SelEnd);
    }
    UpdateCommandState();
}

void TEditForm::PasteOverwrite() {
    Paste(*this, MarkOverwrite, true);
}

void TEditForm::PasteInsert() {
    Paste(*this, MarkInsert, false);
}

void TEditForm::CutSelection() {
    StopPlayback();
    CopySelection();
    DeleteSelection();
    UpdateCommandState();
}

void TEditForm::DeleteSelection() {
    StopPlayback();
    RunRecorded(
        *this, MarkDelete, ChangeOf(*this, false, SelStart),
        [this] {
            for (const auto& track : Tracks)
                if (track->Selected) track->DeleteRange(SelStart, SelEnd - SelStart);
        },
        [this] {
            SelEnd = SelStart;
            UpdateLength();
            // The cursor and its line go where the material was taken out.
            SetPosition(SelStart);
            ShowPlayLine(Position.Get());
        });
}

void TEditForm::ClearSelection() {
    StopPlayback();
    RunRecorded(
        *this, MarkClear, ChangeOf(*this, false, SelStart, SelEnd),
        [this] {
            for (const auto& track : Tracks) {
                if (!track->Selected) continue;
                track->DeleteRange(SelStart, SelEnd - SelStart);
                track->InsertSpan(nullptr, SelStart, SelEnd - SelStart);
            }
        },
        [this] { UpdateLength(); });
}

void TEditForm::SelectByDialog() {
    {
        const auto dialog = std::make_unique<TForm5>(this);
        dialog->SetTimeFormat(TimeFormat, OutputFormat.nSamplesPerSec());
        dialog->SetRangeStart(SelStart);
        dialog->SetRangeEnd(SelEnd);
        dialog->RangeLimit = DocLength;
        const int32_t offered = std::min(TrackCount(), DialogTrackLimit);
        for (int32_t i = 0; i < offered; ++i)
            dialog->SetTrackSelected(static_cast<uint8_t>(i),
                                     Tracks[static_cast<size_t>(i)]->Selected);
        if (dialog->EditSelection()) {
            SetSelectionMode(SelNone);
            for (int32_t i = TrackCount() - 1; i >= 0; --i) {
                TPart& track = *Tracks[static_cast<size_t>(i)];
                // A track the dialog could not show is not chosen.
                track.Selected = i < offered && dialog->IsTrackSelected(static_cast<uint8_t>(i));
                if (track.Selected) {
                    SelStart = dialog->RangeStart();
                    SelEnd = dialog->RangeEnd();
                    SetSelectionMode(SelHeaders);
                    CurrentTrack = i;
                }
            }
        }
    }
    // Only the selection changed: the headers and the shape over the view show it.
    DrawTrackHeaders();
    PlaceSelectionShape();
    UpdateCommandState();
}

void TEditForm::ApplyOptions() {
    StopPlayback();
    // The document takes the values before they are saved: a settings file that cannot be
    // written is reported once the document is brought up to date, not half way.
    std::exception_ptr saveError;
    {
        const auto dialog = std::make_unique<TForm3>(this);
        if (dialog->EditSettings(Options())) {
            const DocumentSettings& chosen = dialog->Settings;
            const int32_t linesBefore = History.Count();
            // Another format makes another file of the mix.
            if (!SameFormat(chosen.OutputFormat, OutputFormat)) MixOptionsChanged = true;
            TakeOptions(chosen);
            // Tracks dropped with their clips (their DEL lines) take sound out of the mix.
            if (History.Count() != linesBefore) MixOptionsChanged = true;
            try {
                dialog->SaveSettings();
            } catch (...) {
                saveError = std::current_exception();
            }
            UpdateScrollRanges();
            JournalCommand(TJournalBlock::TKind::Options);
        }
    }
    RedrawView();
    UpdateModified();
    UpdateCommandState();
    if (saveError) std::rethrow_exception(saveError);
}

void TEditForm::SplitAtCursor() {
    StopPlayback();
    RunRecorded(
        *this, MarkSplit, ChangeOf(*this, true, SelStart),
        [this] {
            TPart* track = CurrentPart(*this);
            if (SelectionMode == SelTrack && track != nullptr) track->SplitAt(SelStart);
        },
        [] {});
}

void TEditForm::ApplyVolume() {
    ApplyRamp(*this, MarkVolume, &TPart::SetVolumeRamp);
}

void TEditForm::ApplyBalance() {
    ApplyRamp(*this, MarkBalance, &TPart::SetBalanceRamp);
}

void TEditForm::U1Click() {
    UndoGroup();
}
void TEditForm::Repeat1Click() {
    RedoGroup();
}
void TEditForm::Copy1Click() {
    CopySelection();
}
void TEditForm::O1Click() {
    PasteOverwrite();
}
void TEditForm::Insert1Click() {
    PasteInsert();
}
void TEditForm::Cut1Click() {
    CutSelection();
}
void TEditForm::Delete1Click() {
    DeleteSelection();
}
void TEditForm::U2Click() {
    ClearSelection();
}
void TEditForm::S1Click() {
    SelectByDialog();
}
void TEditForm::O2Click() {
    ApplyOptions();
}
void TEditForm::N1Click() {
    SplitAtCursor();
}
