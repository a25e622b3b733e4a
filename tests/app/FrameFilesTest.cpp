// Files named on the command line or dropped on the frame: each opens as the Open command opens
// its choice, sources shared through the registry, refused files warned about as there, names
// that are no file warned about by name. Real windows on the offscreen platform, real WAV files,
// drags delivered to the frame's window as the platform delivers them.
#include "BoxWatcher.h"
#include "FileDialogAnswers.h"
#include "ModalDriver.h"
#include "WaitUntil.h"
#include "WavFixture.h"
#include "app/AppTexts.h"
#include "app/main.h"
#include "audio/AudioTexts.h"
#include "audio/UOnsetu.h"
#include "audio/WaveStreem.h"
#include "document/UEditForm.h"
#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

class FrameFiles : public testing::Test {
protected:
    void SetUp() override {
        Form.show();
        SourcesAtStart = SourceList->Count();
    }

    std::string WriteWav(const std::string& Name) {
        return Dir.Write(Name, testwav::Canonical(2, 44100, 16, testwav::Pattern(2, 16, 4410)));
    }
    std::string WriteText(const std::string& Name) {
        return Dir.Write(Name, {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e', '\n'});
    }
    size_t SourcesAdded() const { return SourceList->Count() - SourcesAtStart; }
    TWavStream* SourceOf(const TEditForm* Document) const {
        return Document->Tracks[0]->Count() > 0 ? Document->Tracks[0]->Clips[0]->Source : nullptr;
    }

    testwav::TempDir Dir;
    TForm1 Form;
    size_t SourcesAtStart = 0;
};

TEST_F(FrameFiles, EachNameOpensInOrderAndANameThatIsNoFileIsWarnedAboutByName) {
    const std::string good = WriteWav("first take.wav");
    const std::string text = WriteText("notes.wav");
    const std::string second = WriteWav("second.wav");
    const QString missing = QString::fromStdString(Dir.Path("gone.wav"));
    const QString folder = QString::fromStdString(Dir.Path(""));
    // A relative name is taken from the working folder and kept absolute, as the dialog's are.
    const QString relative = QDir::current().relativeFilePath(QString::fromStdString(second));
    ASSERT_TRUE(QDir::isRelativePath(relative));

    TBoxWatcher watcher;
    Form.OpenFiles(
        {QString::fromStdString(good), QString::fromStdString(text), missing, folder, relative});

    ASSERT_EQ(Form.Documents.size(), 2u);
    for (const auto& [document, name] :
         {std::pair{Form.Documents[0], good}, std::pair{Form.Documents[1], second}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(document->FileName, name);
        EXPECT_NE(SourceOf(document), nullptr);
        EXPECT_EQ(SourceOf(document), SourceList->Find(name));
    }
    // The refused file makes no document, and leaves no source.
    EXPECT_EQ(SourcesAdded(), 2u);
    EXPECT_EQ(Form.ActiveDocument(), Form.Documents[1]);
    EXPECT_TRUE(Form.Save1->isEnabled());

    ASSERT_EQ(watcher.Shown.size(), 3u);
    const QString texts[] = {QString::fromUtf8(MsgNotWave), MissingFileWarning.arg(missing),
                             NotAFileWarning.arg(folder)};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(texts[i].toStdString());
        EXPECT_EQ(watcher.Shown[i].Text, texts[i]);
        EXPECT_EQ(watcher.Shown[i].Title, QStringLiteral("警告"));
        EXPECT_EQ(watcher.Shown[i].Icon, QMessageBox::Warning);
    }
}

TEST_F(FrameFiles, AFileAlreadyOpenReusesItsSourceWhicheverWayItCame) {
    const std::string shared = WriteWav("shared.wav");
    const std::string other = WriteWav("other.wav");
    {
        TFileDialogAnswers answer;
        answer.Answers = {QString::fromStdString(shared)};
        Form.Open1->trigger();
        ASSERT_EQ(answer.Shown, 1);
    }
    ASSERT_EQ(Form.Documents.size(), 1u);
    TWavStream* source = SourceOf(Form.Documents[0]);
    ASSERT_NE(source, nullptr);

    Form.OpenFiles({QString::fromStdString(other),
                    QDir::current().relativeFilePath(QString::fromStdString(shared))});
    ASSERT_EQ(Form.Documents.size(), 3u);
    EXPECT_EQ(SourcesAdded(), 2u);
    EXPECT_EQ(SourceOf(Form.Documents[2]), source);
    EXPECT_NE(SourceOf(Form.Documents[1]), source);
    EXPECT_EQ(Form.Documents[2]->FileName, shared);
}

// The open dialog's name box offers completions in a list of its own; choosing while the list
// shows closes the list with the dialog instead of leaving it on screen.
TEST_F(FrameFiles, TheCompletionListGoesWithTheOpenDialog) {
    const std::string path = WriteWav("completed.wav");
    WriteWav("complete too.wav");
    QPointer<QWidget> list;
    TModalDriver<QFileDialog> user([&](QFileDialog& Dialog) {
        Dialog.setDirectory(QString::fromStdString(Dir.Path("")));
        auto* nameBox = Dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nameBox, nullptr);
        ASSERT_NE(nameBox->completer(), nullptr);
        list = nameBox->completer()->popup();
        // Typed as a user does; the folder's names are read in the background.
        ASSERT_TRUE(WaitUntil(
            [&] {
                nameBox->setFocus();
                QTest::keyClicks(nameBox, QStringLiteral("c"));
                const bool shown = list->isVisible();
                if (!shown) nameBox->clear();
                return shown;
            },
            std::chrono::seconds(10), [] { QApplication::processEvents(); }));
        nameBox->setText(QStringLiteral("completed.wav"));
        static_cast<QDialog&>(Dialog).accept(); // as the dialog's own button does
    });
    Form.Open1->trigger();
    ASSERT_EQ(user.Ran, 1);
    ASSERT_EQ(Form.Documents.size(), 1u);
    EXPECT_EQ(Form.Documents[0]->FileName, path);
    ASSERT_FALSE(list.isNull());
    EXPECT_FALSE(list->isVisible());
}

TEST_F(FrameFiles, OpeningLaterWaitsForTheEventLoopAndForgetsAFrameThatWent) {
    const QString path = QString::fromStdString(WriteWav("later.wav"));
    Form.OpenFilesLater({path});
    Form.OpenFilesLater({}); // no arguments: nothing at all
    EXPECT_TRUE(Form.Documents.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(Form.Documents.size(), 1u);
    EXPECT_EQ(Form.Documents[0]->FileName, path.toStdString());

    {
        TForm1 gone;
        gone.show();
        gone.OpenFilesLater({path});
    }
    TBoxWatcher watcher;
    QCoreApplication::processEvents();
    EXPECT_TRUE(watcher.Shown.empty());
    EXPECT_EQ(SourcesAdded(), 1u);
}

// Names whose bytes are not UTF-8, as files copied from older systems have: Latin-1 letters
// and a lone continuation byte. Qt shows each such byte as U+FFFD.
const std::string OddFolder = "caf\xe9";
const std::string OddName = "t\xe9l\xe9phone \x80.wav";

TEST_F(FrameFiles, NamesThatAreNotUtf8OpenFromTheCommandLineAndTheDialog) {
    std::filesystem::create_directory(Dir.Path(OddFolder));
    const std::string inOddFolder = WriteWav(OddFolder + "/" + OddName);
    const std::string inPlainFolder = WriteWav(OddName);
    // Two names that Qt shows alike: which one a choice of that text meant is not known.
    std::filesystem::create_directory(Dir.Path("twins"));
    const std::string twin = WriteWav("twins/" + OddName);
    WriteWav("twins/t\xe8l\xe8phone \x80.wav");
    const auto shown = [](const std::string& Path) {
        return QFile::decodeName(QByteArray::fromStdString(Path));
    };
    ASSERT_FALSE(QFileInfo::exists(shown(inPlainFolder)));

    // The command line's bytes, a relative name among them.
    const std::string relative =
        std::filesystem::relative(inOddFolder, std::filesystem::current_path()).string();
    TBoxWatcher watcher;
    Form.OpenNativeFiles({inOddFolder, relative});
    ASSERT_EQ(Form.Documents.size(), 2u);
    for (TEditForm* document : Form.Documents) {
        EXPECT_EQ(document->FileName, inOddFolder);
        EXPECT_NE(SourceOf(document), nullptr);
    }
    EXPECT_EQ(SourceOf(Form.Documents[1]), SourceOf(Form.Documents[0]));
    EXPECT_TRUE(watcher.Shown.empty());

    // Missing: the message shows the name as Qt can.
    const std::string missing = Dir.Path("gone \xe9.wav");
    Form.OpenNativeFiles({missing});
    ASSERT_EQ(watcher.Shown.size(), 1u);
    EXPECT_EQ(watcher.Shown[0].Text, MissingFileWarning.arg(shown(missing)));

    // The dialog gives the name as Qt shows it.
    for (const std::string& chosen : {inPlainFolder, twin}) {
        SCOPED_TRACE(chosen);
        TFileDialogAnswers answer;
        answer.Answers = {shown(chosen)};
        Form.Open1->trigger();
        ASSERT_EQ(answer.Shown, 1);
    }
    ASSERT_EQ(Form.Documents.size(), 3u);
    EXPECT_EQ(Form.Documents[2]->FileName, inPlainFolder);
    EXPECT_NE(SourceOf(Form.Documents[2]), nullptr);
}

// Drags arrive at the frame's window over a document's lanes, as the platform sends them, and
// reach the frame through the widgets under the pointer.
class FrameDrops : public FrameFiles {
protected:
    void SetUp() override {
        FrameFiles::SetUp();
        TEditForm* document = Form.NewDocument();
        Over = document->Image4->mapTo(&Form, document->Image4->rect().center());
        ASSERT_TRUE(document->isAncestorOf(Form.childAt(Over)));
    }

    static std::unique_ptr<QMimeData> Carrying(const std::vector<QUrl>& Urls) {
        auto data = std::make_unique<QMimeData>();
        data->setUrls(QList<QUrl>(Urls.begin(), Urls.end()));
        return data;
    }
    static QUrl Local(const std::string& Path) {
        return QUrl::fromLocalFile(QString::fromStdString(Path));
    }

    // Enters and moves; whether the frame took the drag, and the action it chose.
    bool Enter(const QMimeData& Data, Qt::DropActions Actions, Qt::KeyboardModifiers Keys,
               Qt::DropAction* Chosen = nullptr) {
        QDragEnterEvent enter(Over, Actions, &Data, Qt::LeftButton, Keys);
        QCoreApplication::sendEvent(Form.windowHandle(), &enter);
        QDragMoveEvent move(Over + QPoint(1, 1), Actions, &Data, Qt::LeftButton, Keys);
        QCoreApplication::sendEvent(Form.windowHandle(), &move);
        if (Chosen != nullptr) *Chosen = move.dropAction();
        return enter.isAccepted() && move.isAccepted();
    }
    bool Drop(const QMimeData& Data, Qt::DropActions Actions = Qt::CopyAction | Qt::MoveAction,
              Qt::DropAction* Chosen = nullptr) {
        QDropEvent drop(QPointF(Over), Actions, &Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Form.windowHandle(), &drop);
        if (Chosen != nullptr) *Chosen = drop.dropAction();
        return drop.isAccepted();
    }
    void Leave() {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(Form.windowHandle(), &leave);
    }

    QPoint Over;
};

TEST_F(FrameDrops, DroppedFilesOpenOneDocumentEachAfterTheDropAsACopy) {
    const std::string shared = WriteWav("shared.wav");
    const std::string text = WriteText("readme.wav");
    Form.OpenFiles({QString::fromStdString(shared)});
    ASSERT_EQ(Form.Documents.size(), 2u);
    const auto data = Carrying({Local(shared), Local(text), Local(Dir.Path("gone.wav"))});

    // Shift proposes a move; the frame takes a copy, so the dragging program keeps its files.
    Qt::DropAction chosen = Qt::IgnoreAction;
    EXPECT_TRUE(Enter(*data, Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier, &chosen));
    EXPECT_EQ(chosen, Qt::CopyAction);
    TBoxWatcher watcher;
    EXPECT_TRUE(Drop(*data, Qt::CopyAction | Qt::MoveAction, &chosen));
    EXPECT_EQ(chosen, Qt::CopyAction);
    EXPECT_EQ(Form.Documents.size(), 2u); // not while the drop is under way
    EXPECT_TRUE(watcher.Shown.empty());

    ASSERT_TRUE(watcher.WaitFor(2));
    ASSERT_EQ(Form.Documents.size(), 3u) << "the refused file makes no document";
    EXPECT_EQ(SourceOf(Form.Documents[2]), SourceOf(Form.Documents[1]));
    EXPECT_EQ(Form.Documents[2]->FileName, shared);
    EXPECT_EQ(SourcesAdded(), 1u);
    EXPECT_EQ(watcher.Shown[0].Text, QString::fromUtf8(MsgNotWave));
    EXPECT_EQ(watcher.Shown[1].Text,
              MissingFileWarning.arg(QString::fromStdString(Dir.Path("gone.wav"))));
}

TEST_F(FrameDrops, ADroppedFileWhoseNameIsNotUtf8Opens) {
    std::filesystem::create_directory(Dir.Path(OddFolder));
    const std::string path = WriteWav(OddFolder + "/" + OddName);
    // As a file manager writes it in a URI list: the name's bytes, percent-encoded.
    const QUrl url =
        QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
    ASSERT_TRUE(url.isLocalFile());
    const auto data = Carrying({url});

    EXPECT_TRUE(Enter(*data, Qt::CopyAction, Qt::NoModifier));
    TBoxWatcher watcher;
    EXPECT_TRUE(Drop(*data, Qt::CopyAction));
    QCoreApplication::processEvents();

    ASSERT_EQ(Form.Documents.size(), 2u);
    EXPECT_EQ(Form.Documents[1]->FileName, path);
    EXPECT_NE(SourceOf(Form.Documents[1]), nullptr);
    EXPECT_TRUE(watcher.Shown.empty());
}

TEST_F(FrameDrops, OnlyDragsOfLocalFilesThatMayBeCopiedAreTaken) {
    const std::string path = WriteWav("take.wav");
    auto text = std::make_unique<QMimeData>();
    text->setText(QString::fromStdString(path));
    const struct {
        const char* What;
        std::unique_ptr<QMimeData> Data;
        Qt::DropActions Actions;
    } refused[] = {
        {"text, not files", std::move(text), Qt::CopyAction},
        {"a remote file among local ones",
         Carrying({Local(path), QUrl(QStringLiteral("https://example.org/take.wav"))}),
         Qt::CopyAction},
        {"a move only", Carrying({Local(path)}), Qt::MoveAction},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.What);
        EXPECT_FALSE(Enter(*c.Data, c.Actions, Qt::NoModifier));
        EXPECT_FALSE(Drop(*c.Data, c.Actions));
        Leave();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(Form.Documents.size(), 1u);
    EXPECT_EQ(SourcesAdded(), 0u);
}

} // namespace
