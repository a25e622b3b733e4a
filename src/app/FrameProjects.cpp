// The frame's projects: opening one into a new document with its sources found, located or
// taken as silence; the recent files; and the recovery of work left in journals.
#include "app/AppTexts.h"
#include "app/NativeFileNames.h"
#include "app/main.h"
#include "document/DocumentTexts.h"
#include "document/ErrorBarrier.h"
#include "document/FileDialogs.h"
#include "document/JournalReplay.h"
#include "document/MessageBoxes.h"
#include "document/SourceHashing.h"
#include "document/UEditForm.h"
#include "files/ProjectFile.h"
#include "files/RecoveryJournal.h"
#include "files/RegularFile.h"
#include "files/SourceFingerprint.h"
#include "settings/RecentFiles.h"
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <cstring>
#include <optional>

namespace {

QString Shown(const std::string& Path) {
    return QFile::decodeName(QByteArray::fromStdString(Path));
}

// The quick check: the size and the fingerprint of the first and last 64 KiB.
bool Matches(const std::string& Path, const TProjectSource& Source) {
    const std::optional<TFileFingerprint> print = FingerprintOfSource(Path);
    return print && Source.Size >= 0 && print->Size == Source.Size &&
           print->Hash == Source.Fingerprint;
}

// Which of Candidates (each a file that passed the quick check for Sources[i]) hold the whole
// content their source's project gives, read in one pass off the GUI thread. A source without
// a hash (a version-1 project) takes the quick check alone.
std::vector<bool> WholeMatches(QWidget* Owner, const std::vector<const TProjectSource*>& Sources,
                               const std::vector<std::string>& Candidates) {
    std::vector<bool> matches(Candidates.size(), true);
    std::vector<std::string> names;
    std::vector<size_t> hashed;
    for (size_t i = 0; i < Candidates.size(); ++i)
        if (Sources[i]->ContentHash) {
            names.push_back(Candidates[i]);
            hashed.push_back(i);
        }
    if (names.empty()) return matches;
    const std::vector<std::optional<uint64_t>> hashes = HashWholeFiles(Owner, names);
    for (size_t k = 0; k < hashed.size(); ++k)
        matches[hashed[k]] = hashes[k] == Sources[hashed[k]]->ContentHash;
    return matches;
}

void ShowProjectError(const std::string& Path, const EProjectLineError& Error) {
    ShowWarningMessage(ProjectLineError.arg(Shown(Path))
                           .arg(Error.Line)
                           .arg(QString::fromStdString(Error.what())));
}

// Whether the file at Path begins as a project does.
bool LooksLikeProject(const std::string& Path) {
    QFile file(Shown(Path));
    if (!file.open(QIODevice::ReadOnly)) return false;
    return file.read(16).startsWith("sorvane-project");
}

} // namespace

void TForm1::OpenProject1Click() {
    OpenProjectDocument();
}

TEditForm* TForm1::OpenProjectDocument() {
    if (ProjectOpenDialog == nullptr) {
        ProjectOpenDialog = new QFileDialog(this);
        ProjectOpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
        ProjectOpenDialog->setFileMode(QFileDialog::ExistingFile);
        ProjectOpenDialog->setNameFilter(ProjectDialogFilter);
        ProjectOpenDialog->setOption(QFileDialog::DontUseNativeDialog);
    }
    TEditForm* document = nullptr;
    if (RunFileDialog(*ProjectOpenDialog) == QDialog::Accepted &&
        !ProjectOpenDialog->selectedFiles().isEmpty())
        document = OpenProjectFile(NativeFileName(ProjectOpenDialog->selectedFiles().constFirst()));
    RefreshCommands();
    return document;
}

TEditForm* TForm1::OpenProjectFile(const std::string& Path) {
    const std::string path = AbsolutePath(Path);
    const TFileRead read = ReadRegularFile(path, MaxProjectFileSize);
    switch (read.Status) {
    case TFileReadStatus::Read:
        break;
    case TFileReadStatus::TooLarge:
        ShowWarningMessage(ProjectTooLarge.arg(Shown(path)));
        return nullptr;
    case TFileReadStatus::NotRegular:
        ShowWarningMessage(ProjectOpenFailed.arg(Shown(path)) + QStringLiteral("\r\n") +
                           NotARegularFile);
        return nullptr;
    default:
        ShowWarningMessage(ProjectOpenFailed.arg(Shown(path)) + QStringLiteral("\r\n") +
                           QString::fromLocal8Bit(std::strerror(read.Error)));
        return nullptr;
    }
    TProjectData project;
    try {
        project = ReadProjectText(read.Bytes);
    } catch (const EProjectLineError& e) {
        ShowProjectError(path, e);
        return nullptr;
    }
    std::vector<std::string> names;
    bool relocated = false;
    if (!ResolveSources(project, FolderOf(path), names, &relocated)) return nullptr;
    TEditForm* document = MakeProjectDocument(project, names, path, nullptr, 0, relocated);
    AddRecentFile(path);
    return document;
}

TEditForm* TForm1::MakeProjectDocument(const TProjectData& Data,
                                       const std::vector<std::string>& Names,
                                       const std::string& ProjectFileName,
                                       const TJournalContent* Recovered, size_t Blocks,
                                       bool Relocated) {
    TEditForm* document = CreateDocument();
    try {
        document->ProjectFileName = ProjectFileName;
        document->LoadProject(Data, Names);
        // Where the user found its sources is a change to the project, kept by saving it:
        // the close question asks, and the next open finds them there.
        if (Relocated && !ProjectFileName.empty()) {
            document->ProjectChanged = true;
            document->UpdateModified();
        }
        if (Recovered != nullptr) {
            ApplyJournal(*document, *Recovered, Blocks);
            document->ShowCaption();
            document->FormPaint();
            document->UpdateCommandState();
        }
    } catch (...) {
        // Never a half-made document: it goes, unasked.
        document->Modified = false;
        if (QMdiSubWindow* window = WindowOf(document))
            delete window;
        else
            delete document;
        throw;
    }
    document->BeginJournal();
    RefreshCommands();
    return document;
}

bool TForm1::ResolveSources(const TProjectData& Data, const std::string& Folder,
                            std::vector<std::string>& Names, bool* Relocated) {
    const size_t count = Data.Sources.size();
    Names.assign(count, std::string());
    if (Relocated != nullptr) *Relocated = false;
    // The quick check of every candidate first: a file changed at either end, or in size, is
    // found at once, unread.
    std::vector<bool> changed(count, false);
    std::vector<const TProjectSource*> passedSources;
    std::vector<std::string> passed;
    std::vector<size_t> passedSource;
    for (size_t i = 0; i < count; ++i) {
        const TProjectSource& source = Data.Sources[i];
        const std::string moved = ResolvePath(source.RelativePath, Folder);
        std::vector<std::string> candidates = {source.AbsolutePath};
        if (moved != source.AbsolutePath) candidates.push_back(moved);
        for (const std::string& candidate : candidates) {
            if (!IsRegularFile(candidate)) continue;
            if (!Matches(candidate, source)) {
                changed[i] = true;
                continue;
            }
            passedSources.push_back(&source);
            passed.push_back(candidate);
            passedSource.push_back(i);
        }
    }
    // Then the whole content of those that passed, in one pass.
    const std::vector<bool> whole = WholeMatches(this, passedSources, passed);
    for (size_t k = 0; k < passed.size(); ++k) {
        const size_t i = passedSource[k];
        if (!whole[k])
            changed[i] = true;
        else if (Names[i].empty())
            Names[i] = passed[k];
    }
    for (size_t i = 0; i < count; ++i) {
        if (!Names[i].empty()) continue;
        if (!AskForSource(Data.Sources[i], Data.Sources[i].AbsolutePath, changed[i], Names[i]))
            return false;
        // Located, not silenced: the project is to say where it is now.
        if (Relocated != nullptr && !Names[i].empty()) *Relocated = true;
    }
    return true;
}

bool TForm1::AskForSource(const TProjectSource& Source, const std::string& Shown, bool Changed,
                          std::string& Name) {
    std::string asked = Shown;
    for (;;) {
        QMessageBox box(QMessageBox::Warning, QApplication::applicationName(),
                        (Changed ? SourceChangedText : SourceMissingText).arg(::Shown(asked)) +
                            QStringLiteral("\r\n") + SourceChoiceText,
                        QMessageBox::Open | QMessageBox::Ignore | QMessageBox::Cancel, this);
        box.button(QMessageBox::Open)->setText(LocateSourceButton);
        box.button(QMessageBox::Ignore)->setText(SilenceSourceButton);
        const int answer = box.exec();
        if (answer == QMessageBox::Ignore) {
            Name.clear();
            return true;
        }
        if (answer != QMessageBox::Open) return false;
        if (SourceDialog == nullptr) {
            SourceDialog = new QFileDialog(this);
            SourceDialog->setAcceptMode(QFileDialog::AcceptOpen);
            SourceDialog->setFileMode(QFileDialog::ExistingFile);
            SourceDialog->setNameFilters(OpenDialogFilters);
            SourceDialog->setOption(QFileDialog::DontUseNativeDialog);
        }
        if (RunFileDialog(*SourceDialog) != QDialog::Accepted ||
            SourceDialog->selectedFiles().isEmpty())
            continue;
        const std::string chosen = NativeFileName(SourceDialog->selectedFiles().constFirst());
        if (IsRegularFile(chosen) && Matches(chosen, Source) &&
            WholeMatches(this, {&Source}, {chosen})[0]) {
            Name = AbsolutePath(chosen);
            return true;
        }
        // Not the file the project was made with: never played as if it were.
        asked = chosen;
        Changed = IsRegularFile(chosen);
    }
}

void TForm1::FillRecentMenu() {
    QMenu* menu = Recent1->menu();
    menu->clear();
    const std::vector<std::string> files = ReadRecentFiles();
    int number = 0;
    for (const std::string& path : files) {
        QAction* item = menu->addAction(QStringLiteral("&%1 %2").arg(++number).arg(Shown(path)));
        connect(item, &QAction::triggered, this,
                SlotShowingErrors([this, path] { OpenRecentFile(path); }));
    }
    // Filled also as the File menu opens (main.cpp): an empty submenu is disabled there, and
    // enabled again there once files have been opened.
    menu->setEnabled(!files.empty());
}

void TForm1::OpenRecentFile(const std::string& Path) {
    if (IsRegularFile(Path) && LooksLikeProject(Path))
        OpenProjectFile(Path);
    else
        OpenNativeFiles({Path});
    RefreshCommands();
}

void TForm1::OfferRecovery() {
    // Locked until they are taken back, discarded or left: no other program offers them too.
    std::vector<TLeftJournal> journals = TakeLeftJournals();
    if (journals.empty()) return;
    std::vector<std::optional<TJournalContent>> contents;
    QString names;
    for (const TLeftJournal& journal : journals) {
        std::optional<TJournalContent> content;
        try {
            content = journal.Read();
        } catch (const EProjectLineError&) {
            // Named by its file; why it does not read is said if the user asks for it back.
        }
        std::string name = journal.Path();
        if (content) {
            const std::string& own = !content->ProjectFileName.empty() ? content->ProjectFileName
                                                                       : content->Snapshot.FileName;
            name = own.empty() ? NoNameCaption.toStdString() : own;
        }
        const QDateTime when = QDateTime::fromSecsSinceEpoch(journal.LastWritten());
        if (!names.isEmpty()) names += QStringLiteral("\n");
        names += RecoveryDocumentLine.arg(Shown(name), when.toString(RecoveryTimeFormat));
        contents.push_back(std::move(content));
    }
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), RecoveryQuestion,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Discard, this);
    box.setInformativeText(names);
    box.button(QMessageBox::Discard)->setText(RecoveryDiscardButton);
    box.setDefaultButton(QMessageBox::Yes);
    const int answer = box.exec();
    if (answer == QMessageBox::Discard) {
        for (TLeftJournal& journal : journals)
            journal.Remove();
        return;
    }
    // No: the journals stay where they are, and the next start asks again.
    if (answer != QMessageBox::Yes) return;
    for (size_t i = 0; i < journals.size(); ++i)
        RunShowingErrors([&] {
            TLeftJournal& journal = journals[i];
            if (!contents[i]) {
                // Read again for the line and the reason it stops at.
                try {
                    contents[i] = journal.Read();
                } catch (const EProjectLineError& e) {
                    ShowProjectError(journal.Path(), e);
                    return;
                }
            }
            if (RecoverJournal(journal.Path(), *contents[i])) journal.Remove();
        });
    RefreshCommands();
}

bool TForm1::RecoverJournal(const std::string& Path, const TJournalContent& Content) {
    std::vector<std::string> names;
    const std::string folder =
        Content.ProjectFileName.empty() ? FolderOf(Path) : FolderOf(Content.ProjectFileName);
    if (!ResolveSources(Content.Snapshot, folder, names)) return false;
    size_t blocks = Content.Blocks.size();
    int64_t stopLine = Content.StopLine;
    std::string stopReason = Content.StopReason;
    for (;;) {
        if (stopLine != 0) {
            QMessageBox box(QMessageBox::Warning, QApplication::applicationName(),
                            RecoveryStopped.arg(Shown(Path))
                                .arg(stopLine)
                                .arg(QString::fromStdString(stopReason)),
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Discard, this);
            box.button(QMessageBox::Yes)->setText(RecoveryKeepButton);
            box.button(QMessageBox::No)->setText(RecoveryLaterButton);
            box.button(QMessageBox::Discard)->setText(RecoveryDiscardButton);
            box.setDefaultButton(QMessageBox::Yes);
            const int answer = box.exec();
            if (answer == QMessageBox::Discard) return true;
            if (answer != QMessageBox::Yes) return false;
        }
        try {
            MakeProjectDocument(Content.Snapshot, names, Content.ProjectFileName, &Content, blocks);
            return true;
        } catch (const EJournalBlockError& e) {
            // Made again with the blocks before it.
            blocks = e.Block;
            stopLine = e.Line;
            stopReason = e.what();
        }
    }
}
