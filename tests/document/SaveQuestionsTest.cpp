// Saves that say what they write: the close question and the overwrite question keep their
// fixed texts and say under them which file Yes writes and whether it is the project or the
// mix; the save and project dialogs open in the folder of the document's file or project with
// its name suggested. Real files and windows offscreen, the user's answers to real boxes.
#include "BoxWatcher.h"
#include "FileDialogAnswers.h"
#include "ModalDriver.h"
#include "SettingsScope.h"
#include "SourcesScope.h"
#include "TestWaveOut.h"
#include "WavFixture.h"
#include "audio/UOnsetu.h"
#include "document/DocumentTexts.h"
#include "document/MixSaveDialog.h"
#include "document/UEditForm.h"
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

class SaveQuestions : public testing::Test {
protected:
    void TearDown() override { FreeSourcesFrom(SourcesAtStart); }

    std::string WriteWav(const std::string& Path) {
        std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
        testwav::WriteFile(Path, testwav::Canonical(1, 11025, 8, testwav::Pattern(1, 8, 11025)));
        return Path;
    }
    static std::unique_ptr<TEditForm> NewDocument() {
        return std::make_unique<TEditForm>(nullptr, std::make_unique<TTestWaveOut>());
    }
    static QString Q(const std::string& Path) { return QString::fromStdString(Path); }

    testwav::TempDir SettingsDir;
    TSettingsScope Settings{SettingsDir};
    testwav::TempDir Dir;
    size_t SourcesAtStart = SourceList->Count();
};

// The question names the project or the file as before; under it, what Yes does: keep the
// project in its file, write the mix into the file it was last saved in (of that type), or
// ask where the mix goes when the document has no file of its own to write.
TEST_F(SaveQuestions, TheCloseQuestionSaysWhatYesWrites) {
    const std::string take = WriteWav(Dir.Path("take.wav"));
    struct TCase {
        const char* What;
        std::function<void(TEditForm&)> Make;
        QString Text;
        QString Informative;
    };
    const TCase cases[] = {
        {"a new document", [](TEditForm&) {}, QStringLiteral("NoNameを保存しますか？"),
         YesAsksWhereMixGoes},
        {"opened on a file", [&](TEditForm& D) { D.SetSource(FindOrOpenSource(take)); },
         Q(take) + SaveQuestion, YesAsksWhereMixGoes},
        {"its mix saved as FLAC",
         [&](TEditForm& D) {
             D.SetSource(FindOrOpenSource(take));
             ASSERT_TRUE(D.SaveToFile(Dir.Path("mix.flac")));
         },
         Q(Dir.Path("mix.flac")) + SaveQuestion, YesWritesMix.arg(Q(Dir.Path("mix.flac")), "FLAC")},
        {"kept as a project",
         [&](TEditForm& D) {
             D.SetSource(FindOrOpenSource(take));
             ASSERT_TRUE(D.SaveProjectTo(Dir.Path("p.sorvane")));
         },
         Q(Dir.Path("p.sorvane")) + SaveQuestion, YesSavesProject.arg(Q(Dir.Path("p.sorvane")))},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        auto document = NewDocument();
        c.Make(*document);
        document->Modified = true;
        TBoxWatcher boxes;
        boxes.Answers = {QMessageBox::Cancel};
        EXPECT_FALSE(document->FormCloseQuery());
        ASSERT_EQ(boxes.Shown.size(), 1u);
        EXPECT_EQ(boxes.Shown[0].Text, c.Text);
        EXPECT_EQ(boxes.Shown[0].Informative, c.Informative);
        document->Modified = false;
    }
}

// Under "上書きしますか？": the file Yes replaces, and with what: the mix, of the type it will
// be written as, or the project.
TEST_F(SaveQuestions, TheOverwriteQuestionSaysWhatYesReplaces) {
    auto document = NewDocument();
    document->SetSource(FindOrOpenSource(WriteWav(Dir.Path("take.wav"))));
    const std::string earlier = WriteWav(Dir.Path("earlier.ogg"));
    const std::string project = Dir.Write("earlier.sorvane", {'x'});
    TBoxWatcher boxes;
    TFileDialogAnswers dialogs;
    boxes.Answers = {QMessageBox::No, QMessageBox::No};
    dialogs.Answers = {Q(earlier), Q(project)};
    document->SaveAs();
    document->SaveProjectAs();
    ASSERT_EQ(boxes.Shown.size(), 2u);
    EXPECT_EQ(boxes.Shown[0].Text, QStringLiteral("上書きしますか？"));
    EXPECT_EQ(boxes.Shown[0].Informative, YesReplacesWithMix.arg(Q(earlier), "Ogg Vorbis"));
    EXPECT_EQ(boxes.Shown[1].Text, QStringLiteral("上書きしますか？"));
    EXPECT_EQ(boxes.Shown[1].Informative, YesReplacesWithProject.arg(Q(project)));
    EXPECT_EQ(testwav::ReadFile(project), testwav::Bytes{'x'});
}

// Where each dialog opens and what its name box holds when it does.
struct TOpened {
    QString Folder;
    QString Name;
};
std::vector<TOpened> OpenedDialogs(const std::function<void()>& Run) {
    std::vector<TOpened> opened;
    TModalDriver<QFileDialog> user(
        [&](QFileDialog& Dialog) {
            const auto* nameBox = Dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            opened.push_back({Dialog.directory().absolutePath(),
                              nameBox != nullptr ? nameBox->text() : QString()});
        },
        TModalDriver<QFileDialog>::TTimes::Every);
    Run();
    return opened;
}

// The mix's dialog opens in the folder of the document's file with its name and the chosen
// type's extension, never the name of a source it would be refused; the project's opens in
// the project's folder, else the file's, with the document's name. A new document suggests
// no name.
TEST_F(SaveQuestions, TheDialogsOpenInTheDocumentsFolderWithItsName) {
    const std::string take = WriteWav(Dir.Path("sources/take.wav"));
    const QString sources = Q(Dir.Path("sources"));
    std::filesystem::create_directories(Dir.Path("projects"));
    auto document = NewDocument();
    document->SetSource(FindOrOpenSource(take));

    std::vector<TOpened> opened = OpenedDialogs([&] {
        document->SaveAs();
        document->SaveDialog1->ChooseType(TMixFileType::Flac);
        document->SaveAs();
        document->SaveProjectAs();
    });
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].Folder, sources);
    EXPECT_EQ(opened[0].Name, QStringLiteral("take-mix.wav")) << "take.wav is the source";
    EXPECT_EQ(opened[1].Folder, sources);
    EXPECT_EQ(opened[1].Name, QStringLiteral("take.flac"));
    EXPECT_EQ(opened[2].Folder, sources);
    EXPECT_EQ(opened[2].Name, QStringLiteral("take.sorvane"));

    ASSERT_TRUE(document->SaveProjectTo(Dir.Path("projects/session.sorvane")));
    ASSERT_TRUE(document->SaveToFile(Dir.Path("projects/mixes.ogg")));
    opened = OpenedDialogs([&] {
        document->SaveProjectAs();
        document->SaveAs();
    });
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].Folder, Q(Dir.Path("projects")));
    EXPECT_EQ(opened[0].Name, QStringLiteral("session.sorvane"));
    EXPECT_EQ(opened[1].Folder, Q(Dir.Path("projects")));
    EXPECT_EQ(opened[1].Name, QStringLiteral("mixes.flac"));

    auto fresh = NewDocument();
    fresh->SaveDialog1->setDirectory(Q(Dir.Path("projects")));
    opened = OpenedDialogs([&] {
        fresh->SaveAs();
        fresh->SaveProjectAs();
    });
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].Folder, Q(Dir.Path("projects"))) << "where it was last";
    EXPECT_TRUE(opened[0].Name.isEmpty());
    EXPECT_TRUE(opened[1].Name.isEmpty());
}

} // namespace
