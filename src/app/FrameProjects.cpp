// The frame's projects: opening one into a new document with its sources found, located or
// taken as silence; the recent files; and the recovery of work left in journals.
#include "app/AppTexts.h"
#include "app/NativeFileNames.h"
#include "app/main.h"
#include "document/DocumentTexts.h"
#include "document/ErrorBarrier.h"
#include "document/FileDialogs.h"
#include "document/MessageBoxes.h"
#include "document/ProjectFile.h"
#include "document/RecentFiles.h"
#include "document/RecoveryJournal.h"
#include "document/SourceFingerprint.h"
#include "document/UEditForm.h"
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <sys/stat.h>

namespace {

QString Shown(const std::string& Path) {
    return QFile::decodeName(QByteArray::fromStdString(Path));
}

bool Matches(const std::string& Path, const TProjectSource& Source) {
    const std::optional<TFileFingerprint> print = FingerprintOfSource(Path);
    return print && Source.Size >= 0 && print->Size == Source.Size &&
           print->Hash == Source.Fingerprint;
}

bool IsRegularFile(const std::string& Path) {
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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
    QFile file(Shown(path));
    if (!file.open(QIODevice::ReadOnly)) {
        ShowWarningMessage(ProjectOpenFailed.arg(Shown(path)) + QStringLiteral("\r\n") +
                           file.errorString());
        return nullptr;
    }
    if (file.size() > MaxProjectFileSize) {
        ShowWarningMessage(ProjectTooLarge.arg(Shown(path)));
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    TProjectData project;
    try {
        project =
            ReadProjectText(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    } catch (const EProjectLineError& e) {
        ShowProjectError(path, e);
        return nullptr;
    }
    std::vector<std::string> names;
    if (!ResolveSources(project, FolderOf(path), names)) return nullptr;
    TEditForm* document = MakeProjectDocument(project, names, path, nullptr);
    AddRecentFile(path);
    return document;
}

TEditForm* TForm1::MakeProjectDocument(const TProjectData& Data,
                                       const std::vector<std::string>& Names,
                                       const std::string& ProjectFileName,
                                       const TJournalContent* Recovered) {
    TEditForm* document = CreateDocument();
    try {
        document->ProjectFileName = ProjectFileName;
        document->LoadProject(Data, Names);
        if (Recovered != nullptr) {
            ApplyJournal(*document, *Recovered);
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
    document->Journal = TRecoveryJournal::Begin(*document);
    RefreshCommands();
    return document;
}

bool TForm1::ResolveSources(const TProjectData& Data, const std::string& Folder,
                            std::vector<std::string>& Names) {
    Names.assign(Data.Sources.size(), std::string());
    for (size_t i = 0; i < Data.Sources.size(); ++i) {
        const TProjectSource& source = Data.Sources[i];
        const std::string moved = ResolvePath(source.RelativePath, Folder);
        bool changed = false;
        std::string found;
        for (const std::string& candidate : {source.AbsolutePath, moved}) {
            if (!IsRegularFile(candidate)) continue;
            if (Matches(candidate, source)) {
                found = candidate;
                break;
            }
            changed = true;
        }
        if (found.empty() && !AskForSource(source, source.AbsolutePath, changed, found))
            return false;
        Names[i] = found;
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
            SourceDialog->setNameFilter(OpenDialogFilter);
            SourceDialog->setOption(QFileDialog::DontUseNativeDialog);
        }
        if (RunFileDialog(*SourceDialog) != QDialog::Accepted ||
            SourceDialog->selectedFiles().isEmpty())
            continue;
        const std::string chosen = NativeFileName(SourceDialog->selectedFiles().constFirst());
        if (IsRegularFile(chosen) && Matches(chosen, Source)) {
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
    const std::vector<std::string> journals = LeftJournals();
    if (journals.empty()) return;
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), RecoveryQuestion,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Discard, this);
    box.button(QMessageBox::Discard)->setText(RecoveryDiscardButton);
    box.setDefaultButton(QMessageBox::Yes);
    const int answer = box.exec();
    if (answer == QMessageBox::Discard) {
        for (const std::string& path : journals)
            QFile::remove(Shown(path));
        return;
    }
    // No: the journals stay where they are, and the next start asks again.
    if (answer != QMessageBox::Yes) return;
    for (const std::string& path : journals)
        RunShowingErrors([&] {
            if (RecoverJournal(path) != nullptr) QFile::remove(Shown(path));
        });
    RefreshCommands();
}

TEditForm* TForm1::RecoverJournal(const std::string& Path) {
    TJournalContent content;
    try {
        content = ReadJournal(Path);
    } catch (const EProjectLineError& e) {
        ShowProjectError(Path, e);
        return nullptr;
    }
    std::vector<std::string> names;
    const std::string folder =
        content.ProjectFileName.empty() ? FolderOf(Path) : FolderOf(content.ProjectFileName);
    if (!ResolveSources(content.Snapshot, folder, names)) return nullptr;
    return MakeProjectDocument(content.Snapshot, names, content.ProjectFileName, &content);
}
