// The document's recovery journal: the block each command leaves, gathered from the document,
// and what the user is told when the journal cannot be written.
#include "document/DocumentTexts.h"
#include "document/MessageBoxes.h"
#include "document/UEditForm.h"
#include "files/ProjectFile.h"
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>

namespace {

// How long the status bar says that the work is protected again.
constexpr int JournalBackShownMs = 5000;

// The document's project form; its sources relative to the project's folder, or else to the
// journal's.
std::string Snapshot(const TEditForm& Doc) {
    const std::string base =
        Doc.ProjectFileName.empty() ? JournalFolder() + "/journal" : Doc.ProjectFileName;
    return WriteProjectText(Doc.ProjectData(base));
}

} // namespace

void TEditForm::BeginJournal() {
    if (JournalFolder().empty()) return;
    Journal = std::make_unique<TRecoveryJournal>();
    // Its file is made once the document has something to lose.
    Journal->Hold(ProjectFileName, Snapshot(*this), History.Cursor);
    WriteJournalWhenModified(true);
}

void TEditForm::WriteJournalWhenModified(bool WasHealthy) {
    if (Modified && Journal->Held()) Journal->WriteHeld();
    TellJournalState(WasHealthy);
}

void TEditForm::LeaveJournal() noexcept {
    if (!Journal) return;
    if (Modified) {
        // Written where it was still held; nothing more can be done about one that is not.
        Journal->WriteHeld();
        Journal->Leave();
    }
    Journal.reset();
}

void TEditForm::JournalCommand(TJournalBlock::TKind Kind) {
    if (!Journal) return;
    // Whether the command left something to lose decides whether the journal needs its file.
    UpdateModified();
    if (!Journal->Healthy()) {
        // Begun again with the document as it is now, this command included.
        Journal->Begin(ProjectFileName, Snapshot(*this), History.Cursor);
        TellJournalState(false);
        return;
    }
    TJournalBlock block;
    block.Kind = Kind;
    switch (Kind) {
    case TJournalBlock::TKind::Recorded: {
        // The command's frame dropped every line from the cursor on before it added its own.
        block.From = std::min(Journal->KnownCursor(), History.Count());
        block.Lines.assign(History.Lines.begin() + block.From, History.Lines.end());
        for (auto at = History.Selections.lower_bound(block.From); at != History.Selections.end();
             ++at)
            block.GroupSelections.insert(*at);
        for (const auto& [track, indices] :
             History.InsertedSince(static_cast<size_t>(block.From))) {
            if (track < 0 || track >= TrackCount()) continue;
            const TPart& part = *Tracks[static_cast<size_t>(track)];
            for (const int32_t index : indices)
                if (index >= 0 && index < part.Count()) {
                    const TOnsetu& clip = *part.Clips[static_cast<size_t>(index)];
                    block.Times.push_back(
                        {static_cast<int32_t>(track), index, clip.Start, clip.Length});
                }
        }
        break;
    }
    case TJournalBlock::TKind::Options:
        block.Options = Options();
        break;
    case TJournalBlock::TKind::ProjectSaved:
        block.ProjectFileName = ProjectFileName;
        break;
    case TJournalBlock::TKind::Undone:
    case TJournalBlock::TKind::Redone:
        break;
    }
    block.Selection = SelectionRecord();
    block.Count = History.Count();
    block.Cursor = History.Cursor;
    Journal->Append(block);
    WriteJournalWhenModified(true);
}

void TEditForm::TellJournalState(bool WasHealthy) {
    if (Journal->Healthy()) {
        if (WasHealthy) return;
        JournalPanel->setText(JournalBackStatus);
        JournalPanel->setVisible(true);
        QTimer::singleShot(JournalBackShownMs, JournalPanel, [this] {
            if (Journal && Journal->Healthy()) JournalPanel->setVisible(false);
        });
        return;
    }
    JournalPanel->setText(JournalBrokenStatus);
    JournalPanel->setVisible(true);
    if (JournalFailureTold) return;
    JournalFailureTold = true;
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(),
                    JournalBrokenText.arg(QString::fromStdString(JournalFolder())), QMessageBox::Ok,
                    this);
    box.setDetailedText(QString::fromStdString(Journal->Reason()));
    box.exec();
}
