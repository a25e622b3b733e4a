// The document as a project: gathering it into the project form, making a new document from
// one, and keeping it in a project file through the same replacing write as the mix.
#include "audio/UOnsetu.h"
#include "audio/WaveStreem.h"
#include "document/DocumentTexts.h"
#include "document/FileDialogs.h"
#include "document/SourceHashing.h"
#include "document/UEditForm.h"
#include "files/ContentHash.h"
#include "files/ProjectFile.h"
#include "files/ReplacingFile.h"
#include "files/SourceFingerprint.h"
#include "settings/FileError.h"
#include "settings/RecentFiles.h"
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <map>

namespace {

// The sources of a project, numbered in the order the document first names them.
class TSourceTable {
public:
    TSourceTable(std::vector<TProjectSource>& Into, std::string Folder)
        : Sources(Into), ProjectFolder(std::move(Folder)) {}

    // Gives the number under which a source is stored, adding its entry the first time the name
    // comes up. Names are compared as plain strings: "a.wav", "b.wav", "a.wav" give 0, 1, 0 and
    // two entries. An empty name gets EmptyNameRef and no entry.
    int32_t Ref(const std::string& Name) {
        if (Name.empty()) return EmptyNameRef;
        const auto found = Numbers.find(Name);
        if (found != Numbers.end()) return found->second;
        TProjectSource source;
        source.AbsolutePath = AbsolutePath(Name);
        source.RelativePath = RelativePath(source.AbsolutePath, ProjectFolder);
        // Without a fingerprint the entry still goes in, with its paths only, so the size and both
        // hashes keep their initial values.
        if (const auto print = FingerprintOfSource(Name)) {
            source.Size = print->Size;
            source.Fingerprint = print->Hash;
            source.ContentHash = KnownContentHashOfSource(Name);
        }
        // Taken before the push, so the number is the entry's index in Sources. LoadProject relies
        // on this when it indexes SourceNames by it.
        const auto number = static_cast<int32_t>(Sources.size());
        Sources.push_back(std::move(source));
        Numbers.emplace(Name, number);
        return number;
    }

private:
    // The project's own vector, filled in place, so the table must not outlive the project it
    // numbers for.
    std::vector<TProjectSource>& Sources;
    std::string ProjectFolder;
    std::map<std::string, int32_t> Numbers;
};

} // namespace

// Clips are walked before the history, so sources in use on the tracks get the lowest numbers and
// those named only by history lines follow. Throws std::runtime_error on a history line that
// cannot be taken apart. SaveProjectTo calls this before it opens the target, so such a failure
// leaves an earlier project file untouched.
TProjectData TEditForm::ProjectData(const std::string& ProjectPath) const {
    TProjectData project;
    project.Options = Options();
    project.SelectionMode = SelectionMode;
    project.CurrentTrack = CurrentTrack;
    project.SelStart = SelStart;
    project.SelEnd = SelEnd;
    project.Position = Position.Get();
    project.FileName = FileName;
    TSourceTable sources(project.Sources, FolderOf(AbsolutePath(ProjectPath)));
    for (const auto& track : Tracks) {
        // Pushed in the order of Tracks. LoadProject looks these up with a binary search, so the
        // indices have to come out ascending.
        if (track->Selected) project.SelectedTracks.push_back(track->TrackIndex);
        for (const auto& clip : track->Clips) {
            TProjectClip entry;
            entry.Track = track->TrackIndex;
            entry.Source =
                clip->Source != nullptr ? sources.Ref(clip->Source->FileName) : SilenceRef;
            entry.Start = clip->Start;
            entry.Length = clip->Length;
            entry.VolumeStart = clip->VolumeStart;
            entry.VolumeEnd = clip->VolumeEnd;
            entry.BalanceStart = clip->BalanceStart;
            entry.BalanceEnd = clip->BalanceEnd;
            project.Clips.push_back(entry);
        }
    }
    project.History.reserve(History.Lines.size());
    for (const std::string& line : History.Lines) {
        TProjectLine entry;
        std::string name;
        if (!ProjectLineOf(line, entry, name))
            throw std::runtime_error("unexpected history line: " + line);
        // A mark names no source, so its entry keeps the initial Source; LoadProject takes such a
        // line from Head alone.
        if (!entry.IsMark) entry.Source = name == "Nil" ? SilenceRef : sources.Ref(name);
        project.History.push_back(std::move(entry));
    }
    project.Cursor = History.Cursor;
    project.GroupSelections = History.Selections;
    return project;
}

// Replaces the whole document with the project. SourceNames runs parallel to the project's
// sources: entry n is the file to open for number n, or empty when that source is to be silent.
// Source numbers and track indices are used unchecked here, so the caller must pass data whose
// numbers fit SourceNames and Tracks.
void TEditForm::LoadProject(const TProjectData& Data, const std::vector<std::string>& SourceNames) {
    StopPlayback();
    // EmptyNameRef is tested first, so that it stays apart from the other references that name no
    // file. With SourceNames {"a.wav", ""}, 0 gives "a.wav", while 1 and a negative reference give
    // "Nil".
    const auto nameOf = [&SourceNames](int32_t Ref) -> std::string {
        if (Ref == EmptyNameRef) return {};
        if (Ref < 0 || SourceNames[static_cast<size_t>(Ref)].empty()) return "Nil";
        return SourceNames[static_cast<size_t>(Ref)];
    };
    ChangeView(TViewChange::Stale(), [&] {
        TakeOptions(ProjectOptionsOver(Options(), Data.Options));
        for (const auto& track : Tracks)
            while (track->Count() > 0)
                track->RemoveClip(track->Count() - 1, false);
        for (const TProjectClip& entry : Data.Clips) {
            auto clip = std::make_unique<TOnsetu>();
            const std::string name = nameOf(entry.Source);
            // A clip of silence, or of a silenced source, gets no source but keeps its span,
            // volume and balance, so the arrangement in time is unchanged.
            if (name != "Nil" && !name.empty()) clip->SetSource(FindOrOpenSource(name));
            clip->SetSpan(entry.Start, entry.Length);
            clip->VolumeStart = entry.VolumeStart;
            clip->VolumeEnd = entry.VolumeEnd;
            clip->BalanceStart = entry.BalanceStart;
            clip->BalanceEnd = entry.BalanceEnd;
            // Appended as a whole: a track's length is summed once below, not once per clip.
            TPart& track = *Tracks[static_cast<size_t>(entry.Track)];
            // The clip goes straight into the track's list, so it has to be given the track's
            // scale and peak setting here.
            clip->SetScale(track.SecPerPixel);
            clip->WholeColumnPeaks = track.WholeColumnPeaks;
            track.Clips.push_back(std::move(clip));
        }
        for (const auto& track : Tracks)
            track->UpdateLength();
        History.CutTo(0);
        History.Lines.reserve(Data.History.size());
        for (const TProjectLine& entry : Data.History) {
            if (entry.IsMark) {
                History.Lines.push_back(entry.Head);
                continue;
            }
            // The line is put together around the name the source has now, so the history follows
            // a source found under another path. Lines of a silenced source read "Nil".
            const std::string name = nameOf(entry.Source);
            History.Lines.push_back(entry.Head + (name == "Nil" ? name : RecordFileName(name)) +
                                    entry.Tail);
        }
        History.SetHistoryCursor(Data.Cursor);
        History.Selections = Data.GroupSelections;
    });
    for (const auto& track : Tracks)
        track->Selected = std::binary_search(Data.SelectedTracks.begin(), Data.SelectedTracks.end(),
                                             track->TrackIndex);
    SelectionMode = Data.SelectionMode;
    CurrentTrack = Data.CurrentTrack;
    SelStart = Data.SelStart;
    SelEnd = Data.SelEnd;
    // With SourceNames {"a.wav", "", ""} the count is 2, and the note below shows it.
    SilencedSources = 0;
    for (const std::string& name : SourceNames)
        if (name.empty()) ++SilencedSources;
    if (SilencedSources > 0) {
        // Said for as long as the document is open: its sound is not the project's.
        auto* note = new QLabel(SilencedStatus.arg(SilencedSources), StatusBar1);
        note->setObjectName(QStringLiteral("SilencedNote"));
        note->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // A permanent widget is not covered by the status bar's temporary messages.
        StatusBar1->addPermanentWidget(note);
    }
    FileName = Data.FileName;
    // Comes before the position is set, which is held to DocLength: a stored position of 12 s in a
    // document of 10 s becomes 10 s.
    UpdateLength();
    Position.Set(std::min(Data.Position, DocLength));
    MarkSaved();
    ShowCaption();
    FormPaint();
    UpdateCommandState();
}

// The project's name goes before the mix's, and only the part after the last slash is shown:
// "mixes/take.wav" gives "take.wav". A name without a slash is shown whole.
void TEditForm::ShowCaption() {
    const std::string& name = ProjectFileName.empty() ? FileName : ProjectFileName;
    if (name.empty()) {
        setWindowTitle(NoNameCaption);
        return;
    }
    const size_t slash = name.find_last_of('/');
    setWindowTitle(QFile::decodeName(
        QByteArray::fromStdString(slash == std::string::npos ? name : name.substr(slash + 1))));
}

// Only a document that has no project file yet is asked for a name; otherwise the file is replaced
// without a question.
void TEditForm::SaveProjectCommand() {
    if (ProjectFileName.empty())
        SaveProjectAs();
    else
        SaveProjectTo(ProjectFileName);
}

void TEditForm::SaveProjectAs() {
    std::string name;
    if (ChooseProjectName(name)) SaveProjectTo(name);
}

// Name is written only when the answer is true. The dialog is made at the first call and kept for
// later ones, with the form as its owner.
bool TEditForm::ChooseProjectName(std::string& Name) {
    if (ProjectDialog == nullptr) {
        ProjectDialog = new QFileDialog(this);
        ProjectDialog->setAcceptMode(QFileDialog::AcceptSave);
        ProjectDialog->setFileMode(QFileDialog::AnyFile);
        ProjectDialog->setDefaultSuffix(ProjectSuffix);
        ProjectDialog->setNameFilter(ProjectDialogFilter);
        // Qt's own overwrite question is off because MayOverwrite asks it below; otherwise the
        // user would be asked twice.
        ProjectDialog->setOptions(QFileDialog::DontConfirmOverwrite |
                                  QFileDialog::DontUseNativeDialog);
    }
    // Opens in the project's folder, else the source's, with the document's name.
    if (const std::string& own = !ProjectFileName.empty() ? ProjectFileName : FileName;
        !own.empty()) {
        const QFileInfo file(QFile::decodeName(QByteArray::fromStdString(own)));
        ProjectDialog->setDirectory(file.absolutePath());
        // Only the last suffix is dropped: "take.one.wav" suggests "take.one" with the project
        // suffix.
        ProjectDialog->selectFile(file.completeBaseName() + QLatin1Char('.') + ProjectSuffix);
    }
    if (RunFileDialog(*ProjectDialog) != QDialog::Accepted) return false;
    const QStringList chosen = ProjectDialog->selectedFiles();
    if (chosen.isEmpty() ||
        !MayOverwrite(chosen.first(), YesReplacesWithProject.arg(chosen.first())))
        return false;
    Name = QFile::encodeName(chosen.first()).toStdString();
    return true;
}

// Playback is stopped first, which puts a running position back to PlayStart, so that is the
// position stored. The document's name and saved state change only after the commit.
bool TEditForm::SaveProjectTo(const std::string& Name) {
    StopPlayback();
    const std::string path = AbsolutePath(Name);
    QString reason;
    bool saved = false;
    // A path some document reads as a source is refused before anything is opened. The reason then
    // stays empty, so nothing is logged and the message has no details.
    if (!IsOpenAsSource(path)) {
        TProjectData project = ProjectData(path);
        // Has to come before the text is made, since Ref stores only content hashes that are
        // already known.
        HashProjectSources(this, project);
        const std::string text = WriteProjectText(project);
        TReplacingFile file(path);
        saved = file.Open() &&
                file.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size()) &&
                file.Commit();
        // Asked for while the file object still exists, as it holds the failed step.
        if (!saved) reason = ReplacingFailureReason(file);
    }
    const QString shown = QFile::decodeName(QByteArray::fromStdString(path));
    if (!saved) {
        if (!reason.isEmpty()) LogFileFailure(shown, reason);
        QApplication::beep();
        QMessageBox box(QMessageBox::Critical, QApplication::applicationName(),
                        shown + SaveFailedLine1 + QStringLiteral("\r\n") + SaveFailedLine2 +
                            QStringLiteral("\r\n") + SaveFailedLine3,
                        QMessageBox::Ok, this);
        box.setDetailedText(reason);
        box.exec();
        return false;
    }
    // Set before ShowCaption, which reads it for the window title.
    ProjectFileName = path;
    ProjectChanged = false;
    MarkSaved();
    ShowCaption();
    AddRecentFile(path);
    JournalCommand(TJournalBlock::TKind::ProjectSaved);
    UpdateCommandState();
    return true;
}
