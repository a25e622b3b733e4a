// The document window's model: creation from defaults and the settings file, its source,
// tracks, close question, command state and status bar.
#include "BoxWatcher.h"
#include "FileDialogAnswers.h"
#include "SettingsScope.h"
#include "TestWaveOut.h"
#include "WavFixture.h"
#include "audio/UOnsetu.h"
#include "document/UEditForm.h"
#include "edit/UClip.h"
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <gtest/gtest.h>
#include <memory>

namespace {

// These tests run a document window without a parent, on a test wave output, and check what it
// exposes: tracks, title, history lines, command states, menus and status panels. A test usually
// builds a TEditForm, sets its fields or calls its methods directly, asks for a refresh where one
// is needed, and reads the result back. Settings and WAV files go into a temporary directory held
// by the fixture. Message boxes and file dialogs are answered by helper objects, which must exist
// and hold their answers before the call that opens the box.
class EditForm : public testing::Test {
protected:
    // The clipboard is shared by all documents and outlives the fixture, so an entry left here
    // would enable the paste commands in a later test.
    void TearDown() override { Clipboard->Clear(); }

    // With a null parent the returned pointer is the window's sole owner, so a test can destroy
    // the document at a chosen moment.
    std::unique_ptr<TEditForm> NewDocument() {
        return std::make_unique<TEditForm>(nullptr, std::make_unique<TTestWaveOut>());
    }
    // A settings file with this track count, in Shift_JIS as the program writes it.
    void WriteTrackCount(const char* Count) {
        // The count is passed as text, not as a number, so that malformed values can be written
        // too. Call this before NewDocument, because the track count is taken from the file when
        // the document is created.
        Settings.Write(QStringLiteral("[編集]\r\nトラック=") + QString::fromLatin1(Count) +
                       QStringLiteral("\r\n"));
    }
    // Frames counts sample frames, not samples or bytes: 22050 frames at 44100 Hz last half a
    // second whatever the channel count. The returned string is the path of the written file.
    std::string WriteWav(const std::string& Name, uint16_t Channels, uint32_t Rate, uint16_t Bits,
                         uint32_t Frames) {
        return Dir.Write(Name, testwav::Canonical(Channels, Rate, Bits,
                                                  testwav::Pattern(Channels, Bits, Frames)));
    }
    // The track indices and line kinds the history holds, e.g. "7,DEL".
    static std::vector<std::string> LineHeads(const TEditForm& Doc, size_t From) {
        std::vector<std::string> heads;
        for (size_t i = From; i < Doc.History.Lines.size(); ++i) {
            const std::string& line = Doc.History.Lines[i];
            // The inner find gives the first comma and the outer one the second, so "7,DEL,..." is
            // cut to "7,DEL". A line with fewer than two commas is kept whole, since the search
            // then ends in npos.
            heads.push_back(line.substr(0, line.find(',', line.find(',') + 1)));
        }
        return heads;
    }

    // Dir must be declared before Settings, which is constructed from it; members are also
    // destroyed in reverse order, so the directory outlasts the settings scope.
    testwav::TempDir Dir;
    TSettingsScope Settings{Dir};
};

TEST_F(EditForm, NewDocumentWithoutSettingsFile) {
    auto doc = NewDocument();
    EXPECT_EQ(doc->TrackCount(), 8);
    for (int32_t i = 0; i < doc->TrackCount(); ++i) {
        EXPECT_EQ(doc->Tracks[static_cast<size_t>(i)]->TrackIndex, i);
        // Tracks hold a pointer to the document's own list of lines, so that list must stay at the
        // same address for as long as the tracks live.
        EXPECT_EQ(doc->Tracks[static_cast<size_t>(i)]->History, &doc->History.Lines);
    }
    EXPECT_EQ(doc->DocLength, 0);
    EXPECT_EQ(doc->windowTitle(), "NoName");
    EXPECT_EQ(doc->OutputFormat.nChannels(), 1);
    EXPECT_EQ(doc->OutputFormat.nSamplesPerSec(), 22050u);
    EXPECT_EQ(doc->OutputFormat.wBitsPerSample(), 8);
    EXPECT_FALSE(doc->Modified);
    EXPECT_TRUE(doc->FileName.empty());
    EXPECT_EQ(doc->WorkBuffer.size(), 1764000u);
    EXPECT_EQ(doc->MixBuffer.size(), 44100u);
    EXPECT_EQ(doc->OutBufferSize, 2048);
    EXPECT_EQ(doc->OutBufferCount, 16);
    EXPECT_TRUE(doc->ShowGrid);
    EXPECT_TRUE(doc->ScrollWhilePlaying);
    EXPECT_EQ(doc->IntroLength, 3.0L);
    EXPECT_EQ(doc->size(), QSize(702, 528));
    // Creating a document only reads the settings; it must not leave a settings file behind.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Dir.Path("sorvane.ini"))));
}

TEST_F(EditForm, TrackCountComesFromTheSettingsFileAndIsAtLeastOneAndAtMost255) {
    // The cases cover both limits and the parsing: "0" and "-4" are raised to 1, "256" and "300"
    // are lowered to 255, "0x10" is read as hexadecimal 16, and "many", which is no number, gives
    // the default of 8.
    const struct {
        const char* InFile;
        int32_t Tracks;
    } cases[] = {{"3", 3},    {"0", 1},     {"-4", 1},    {"0x10", 16},
                 {"many", 8}, {"255", 255}, {"256", 255}, {"300", 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.InFile);
        WriteTrackCount(c.InFile);
        EXPECT_EQ(NewDocument()->TrackCount(), c.Tracks);
    }
}

TEST_F(EditForm, SourceBecomesTheFirstTrackFormatAndCaption) {
    const std::string path = WriteWav("stereo.wav", 2, 44100, 16, 44100 / 2);
    auto doc = NewDocument();
    TWavStream* source = FindOrOpenSource(path);
    doc->SetSource(source);
    EXPECT_EQ(doc->OutputFormat.nChannels(), 2);
    EXPECT_EQ(doc->OutputFormat.nSamplesPerSec(), 44100u);
    EXPECT_EQ(doc->OutputFormat.wBitsPerSample(), 16);
    EXPECT_EQ(doc->windowTitle(), "stereo.wav");
    EXPECT_EQ(doc->FileName, path);
    // This is an assertion, not an expectation, because the next line would otherwise index an
    // empty clip list.
    ASSERT_EQ(doc->Tracks[0]->Count(), 1);
    EXPECT_EQ(doc->Tracks[0]->Clips[0]->Length, source->Length);
    EXPECT_EQ(doc->DocLength, source->Length);
    EXPECT_FALSE(doc->Modified);
    // Loading a source does write a history line, yet the cursor stays at 0 and Modified stays
    // false, so opening a file does not count as an unsaved change.
    EXPECT_EQ(doc->History.Lines.size(), 1u);
    EXPECT_EQ(doc->History.Cursor, 0);
    EXPECT_TRUE(doc->UsesFile(path));
    // Paths are compared with case: the same path with "STEREO" in place of "stereo" is a
    // different file to UsesFile.
    std::string otherCase = path;
    otherCase.replace(otherCase.find("stereo"), 6, "STEREO");
    EXPECT_FALSE(doc->UsesFile(otherCase));
}

TEST_F(EditForm, ShrinkingDestroysTracksLastFirstAndGrowingAppendsInOrder) {
    auto doc = NewDocument();
    // Every track gets a clip so that its removal leaves a DEL line under its index, which makes
    // the order of destruction visible in the history.
    doc->ChangeView(TEditForm::TViewChange::Stale(), [&] {
        for (auto& track : doc->Tracks) {
            auto clip = std::make_unique<TOnsetu>();
            clip->SetLength(1);
            track->InsertClip(std::move(clip), 0, false);
        }
    });
    // Counting from here keeps any lines written by the insertions above out of the comparison.
    const size_t before = doc->History.Lines.size();
    // Going from 8 tracks to 3 removes indices 7, 6, 5, 4 and 3, in that order.
    doc->SetTrackCount(3);
    EXPECT_EQ(doc->TrackCount(), 3);
    EXPECT_EQ(LineHeads(*doc, before),
              (std::vector<std::string>{"7,DEL", "6,DEL", "5,DEL", "4,DEL", "3,DEL"}));
    doc->SetTrackCount(5);
    ASSERT_EQ(doc->TrackCount(), 5);
    // New tracks take their position as index, so 3 and 4 are used again after the tracks that had
    // them are gone.
    EXPECT_EQ(doc->Tracks[3]->TrackIndex, 3);
    EXPECT_EQ(doc->Tracks[4]->TrackIndex, 4);
    // The lower limit of one track holds here as well as for the settings file.
    doc->SetTrackCount(0);
    EXPECT_EQ(doc->TrackCount(), 1);
}

TEST_F(EditForm, CloseQuestion) {
    {
        auto doc = NewDocument();
        TBoxWatcher watcher;
        EXPECT_TRUE(doc->FormCloseQuery());
        EXPECT_TRUE(watcher.Shown.empty()) << "nothing unsaved, nothing asked";
    }
    const struct {
        const char* What;
        QMessageBox::StandardButton Answer;
        bool MayClose;
    } cases[] = {{"Cancel keeps it", QMessageBox::Cancel, false},
                 {"No closes without saving", QMessageBox::No, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        auto doc = NewDocument();
        // Setting the flag by hand is enough to raise the question; no real edit is needed.
        doc->Modified = true;
        TBoxWatcher watcher;
        // The answer is queued first because the box opens and is answered inside FormCloseQuery.
        watcher.Answers.push_back(c.Answer);
        EXPECT_EQ(doc->FormCloseQuery(), c.MayClose);
        ASSERT_EQ(watcher.Shown.size(), 1u);
        EXPECT_EQ(watcher.Shown[0].Text, "NoNameを保存しますか？");
        EXPECT_EQ(watcher.Shown[0].Buttons,
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    }
}

TEST_F(EditForm, YesSavesAndAFailedSaveKeepsTheWindow) {
    auto doc = NewDocument();
    doc->Modified = true;
    {
        // A new document has no name to save under: Yes goes straight to the save dialog,
        // and cancelling it keeps the window.
        TBoxWatcher watcher;
        watcher.Answers.push_back(QMessageBox::Yes);
        // No answer is queued, so the dialog is counted in Shown and then cancelled.
        TFileDialogAnswers dialogs;
        EXPECT_FALSE(doc->FormCloseQuery());
        EXPECT_EQ(dialogs.Shown, 1);
        EXPECT_EQ(watcher.Shown.size(), 1u) << "the question alone, no failure first";
        // The flag must survive the cancelled save: the changes are still unsaved, and the second
        // half of the test needs the question to be asked again.
        EXPECT_TRUE(doc->Modified);
    }
    {
        // Saved under the name chosen then: the window may close.
        TBoxWatcher watcher;
        watcher.Answers.push_back(QMessageBox::Yes);
        TFileDialogAnswers dialogs;
        dialogs.Answers.push_back(QString::fromStdString(Dir.Path("saved.wav")));
        EXPECT_TRUE(doc->FormCloseQuery());
        EXPECT_EQ(dialogs.Shown, 1);
        EXPECT_FALSE(doc->Modified);
        // The caption takes the file name alone, without its directory.
        EXPECT_EQ(doc->windowTitle(), "saved.wav");
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(Dir.Path("saved.wav"))));
    }
}

// A document opened on a file cannot be saved over its own source: Yes offers the save dialog
// at once, and the source stays as it was.
TEST_F(EditForm, YesOnAnOpenedFileGoesStraightToTheSaveDialog) {
    const std::string path = WriteWav("opened.wav", 1, 11025, 8, 11025);
    // The bytes are read before the document opens the file, to be compared with the file after
    // the save.
    const std::vector<uint8_t> original = testwav::ReadFile(path);
    auto doc = NewDocument();
    doc->SetSource(FindOrOpenSource(path));
    // Set after SetSource, since a freshly loaded document is expected to be unmodified.
    doc->Modified = true;
    TBoxWatcher watcher;
    watcher.Answers.push_back(QMessageBox::Yes);
    TFileDialogAnswers dialogs;
    dialogs.Answers.push_back(QString::fromStdString(Dir.Path("mix.wav")));
    EXPECT_TRUE(doc->FormCloseQuery());
    ASSERT_EQ(watcher.Shown.size(), 1u) << "no failure box before the dialog";
    // The question names an opened document by its full path, whereas the caption shows only the
    // file name.
    EXPECT_EQ(watcher.Shown[0].Text, QString::fromStdString(path) + "を保存しますか？");
    EXPECT_EQ(dialogs.Shown, 1);
    EXPECT_FALSE(doc->Modified);
    EXPECT_EQ(doc->windowTitle(), "mix.wav");
    EXPECT_EQ(testwav::ReadFile(path), original);
}

// A failed save names the document even when it has no file: never a message that begins
// with its second half.
TEST_F(EditForm, ASaveFailureOfANewDocumentNamesIt) {
    auto doc = NewDocument();
    TBoxWatcher watcher;
    TFileDialogAnswers dialogs; // the dialog offered after the failure is cancelled
    // An empty name makes the save fail, which brings up the failure box first and then the
    // dialog.
    EXPECT_FALSE(doc->SaveToFile(""));
    ASSERT_EQ(watcher.Shown.size(), 1u);
    EXPECT_TRUE(watcher.Shown[0].Text.startsWith("NoNameの保存に失敗しました。"))
        << watcher.Shown[0].Text.toStdString();
}

TEST_F(EditForm, DestructionNotifiesLastWithTheTracksGone) {
    auto doc = NewDocument();
    TEditForm* notified = nullptr;
    // Any value but 0 will do: if the callback never ran, the check for 0 below would fail.
    size_t tracksLeft = 99;
    // The callback reads Tracks, so it has to run while that member still exists, after the tracks
    // are destroyed but before the window's members are.
    doc->OnDocumentDestroyed = [&](TEditForm* Doc) {
        notified = Doc;
        tracksLeft = Doc->Tracks.size();
    };
    // The address is kept because doc is null after the reset; it is only compared, never
    // dereferenced.
    TEditForm* raw = doc.get();
    doc.reset();
    EXPECT_EQ(notified, raw);
    EXPECT_EQ(tracksLeft, 0u);
}

// Command states and the menus they enable, for the selections a user makes.
TEST_F(EditForm, CommandStatesFollowSelectionClipboardAndPlayback) {
    const std::string path = WriteWav("a.wav", 1, 11025, 8, 11025 * 3);
    auto doc = NewDocument();
    doc->SetSource(FindOrOpenSource(path));
    struct Case {
        const char* What;
        uint8_t Mode;
        Extended Start, End;
        bool ClipboardEntry, Playing;
        bool Copy, Paste, PlaySelection, Play;
    };
    // Copy needs a selection mode and a range that is not empty. Paste needs a selection mode and
    // a clipboard entry, but accepts an empty range such as 1 to 1. PlaySelection is on for track
    // and overview selections, even empty ones, and off for headers. Play depends on playback
    // alone.
    const Case cases[] = {
        {"new selection none", SelNone, 0, 0, false, false, false, false, false, true},
        {"lane drag 1 s to 2 s", SelTrack, 1, 2, false, false, true, false, true, true},
        {"with a clipboard entry", SelTrack, 1, 2, true, false, true, true, true, true},
        {"click without drag", SelTrack, 1, 1, true, false, false, true, true, true},
        {"overview range", SelAll, 0.5L, 2, false, false, true, false, true, true},
        {"headers", SelHeaders, 1, 2, true, false, true, true, false, true},
        {"no selection, clipboard full", SelNone, 1, 2, true, false, false, false, false, true},
        {"playing", SelTrack, 1, 2, false, true, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Clipboard->Clear();
        if (c.ClipboardEntry) Clipboard->AddRange(*doc->Tracks[0], 0, 1);
        doc->SelectionMode = c.Mode;
        doc->SelStart = c.Start;
        doc->SelEnd = c.End;
        doc->Playing = c.Playing;
        int notified = 0;
        doc->OnCommandStateChanged = [&] { ++notified; };
        // The fields above are set directly, so this call is what carries them into the menus; it
        // must notify exactly once.
        doc->UpdateCommandState();
        EXPECT_EQ(notified, 1);
        TCommandStates s;
        // The return value reports playback, while the states themselves are filled into s.
        EXPECT_EQ(doc->GetCommandStates(s), c.Playing);
        EXPECT_TRUE(s.CanNew && s.CanOpen && s.CanSaveAs && s.CanSelectDialog && s.CanOptions &&
                    s.CanSpare);
        EXPECT_EQ(s.CanCopy, c.Copy);
        EXPECT_EQ(s.CanCut, c.Copy);
        EXPECT_EQ(s.CanDelete, c.Copy);
        EXPECT_EQ(s.CanClear, c.Copy);
        EXPECT_EQ(s.CanPasteOverwrite, c.Paste);
        EXPECT_EQ(s.CanPasteInsert, c.Paste);
        EXPECT_EQ(s.CanPlaySelection, c.PlaySelection);
        EXPECT_EQ(s.CanPlay, c.Play);
        EXPECT_EQ(s.CanStop, !c.Play);
        for (QAction* a : {doc->Copy1, doc->Copy2, doc->Cut1, doc->Cut2, doc->Delete1, doc->Delete2,
                           doc->U2, doc->U3})
            EXPECT_EQ(a->isEnabled(), c.Copy) << a->text().toStdString();
        // A submenu is enabled through its menuAction, the entry that stands for it in the parent
        // menu.
        for (QAction* a : {doc->N3->menuAction(), doc->O1, doc->Paste1->menuAction(), doc->O4,
                           doc->Insert1, doc->Insert2})
            EXPECT_EQ(a->isEnabled(), c.Paste) << a->text().toStdString();
        for (QAction* a : {doc->S1, doc->S2, doc->O2, doc->O3})
            EXPECT_TRUE(a->isEnabled());
    }
}

TEST_F(EditForm, UndoAndRedoFollowTheHistoryCursor) {
    auto doc = NewDocument();
    doc->UpdateCommandState();
    EXPECT_FALSE(doc->U1->isEnabled());
    EXPECT_FALSE(doc->Repeat1->isEnabled());
    // Two groups, each a "-" header followed by one line. Cursor 2 stands on the second header,
    // with one group behind it to undo and one ahead to redo. The lines only feed the command
    // states and are not replayed.
    doc->History.Lines = {"-,削除", "DEL,0,x", "-,削除", "DEL,0,y"};
    doc->History.Cursor = 2;
    doc->UpdateCommandState();
    EXPECT_TRUE(doc->U1->isEnabled());
    EXPECT_TRUE(doc->Repeat1->isEnabled());
    doc->History.Cursor = 3; // the last line cannot start a group to redo
    doc->UpdateCommandState();
    EXPECT_FALSE(doc->Repeat1->isEnabled());
}

TEST_F(EditForm, MenusCarryTheirCaptionsInOrder) {
    auto doc = NewDocument();
    QStringList edit, popup;
    for (QAction* a : doc->MainMenu1->actions())
        edit << (a->isSeparator() ? QStringLiteral("-") : a->text());
    for (QAction* a : doc->PopupMenu1->actions())
        popup << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(doc->MainMenu1->title(), "編集(&E)");
    // Captions are matched exactly, with their mnemonics; the two menus word paste differently, so
    // each has its own list.
    EXPECT_EQ(edit, QStringList({"元に戻す(&U)", "やり直し(&R)", "-", "コピー(&C)", "張り付け(&P)",
                                 "切り取り(&K)", "削除(&D)", "クリア(&U)", "選択(&S)...",
                                 "すべて選択(&A)", "分割(&T)", "-", "オプション(&O)..."}));
    // The zoom commands are the frame's View menu's (FrameFirstHourTest).
    EXPECT_EQ(popup,
              QStringList({"コピー(&C)", "貼り付け(&P)", "切り取り(&C)", "削除(&D)", "クリア(&U)",
                           "選択(&S)...", "分割(&T)", "-", "オプション(&O)..."}));
    for (QMenu* paste : {doc->N3, doc->Paste1}) {
        ASSERT_EQ(paste->actions().size(), 2);
        EXPECT_EQ(paste->actions()[0]->text(), "上書き(&O)");
        EXPECT_EQ(paste->actions()[1]->text(), "挿入(&I)");
    }
}

TEST_F(EditForm, StatusBarPanels) {
    // 12.345 s of 44,100 Hz stereo 16-bit: 544,414.5 frames, so 544,415 on the grid's rounding.
    const std::string path = WriteWav("long.wav", 2, 44100, 16, 544415);
    auto doc = NewDocument();
    doc->SetSource(FindOrOpenSource(path));
    doc->SetPosition(1.5L);
    doc->SelectionMode = SelAll;
    // The ends are given in reverse on purpose: the panel must show the smaller time first, as
    // "(1.000 - 2.000)". Equal ends are shown as a single time.
    doc->SelStart = 2;
    doc->SelEnd = 1;
    doc->UpdateStatusBar();
    const auto text = [&](int i) { return doc->StatusPanels[i]->text(); };
    EXPECT_EQ(text(0), "12.3秒");
    EXPECT_EQ(text(1), "44100Hz");
    EXPECT_EQ(text(2), "16bit");
    EXPECT_EQ(text(3), "ステレオ");
    EXPECT_EQ(text(4), "1.500");
    EXPECT_EQ(text(5), "0.000");
    EXPECT_EQ(text(6), "(1.000 - 2.000)");
    doc->SelStart = doc->SelEnd = 1;
    doc->UpdateStatusBar();
    EXPECT_EQ(text(6), "(1.000)");
    doc->SelectionMode = SelNone;
    doc->UpdateStatusBar();
    EXPECT_EQ(text(6), "");
    // 50 pixels, or wider where the text needs it; none narrows again when its text shortens.
    doc->SelectionMode = SelAll;
    doc->UpdateStatusBar();
    // The text is only "(1.000)" by now, but the width is still the one reached for the two times
    // shown earlier.
    const int selectionWidth = doc->StatusPanels[6]->width();
    doc->SelectionMode = SelNone;
    doc->UpdateStatusBar();
    for (int i = 0; i < StatusPanelCount; ++i) {
        QLabel& panel = *doc->StatusPanels[i];
        // Panel 6 is left out because it keeps a width from an earlier, longer text, so its
        // present size hint no longer explains it.
        if (i < 6) {
            EXPECT_EQ(panel.width(), std::max(50, panel.sizeHint().width())) << i;
        }
        EXPECT_EQ(bool(panel.alignment() & Qt::AlignRight), i <= 3);
    }
    EXPECT_EQ(doc->StatusPanels[6]->width(), selectionWidth);
    EXPECT_GT(selectionWidth, 50) << "a selection of two times needs more than 50 pixels";
    // A channel count other than 1 or 2 leaves the panel as it was.
    doc->OutputFormat.SetChannels(1);
    doc->UpdateStatusBar();
    EXPECT_EQ(text(3), "モノラル");
    // The panel was switched to mono just before, so an unchanged text here shows that three
    // channels are ignored, not that the stereo text was left over.
    doc->OutputFormat.SetChannels(3);
    doc->UpdateStatusBar();
    EXPECT_EQ(text(3), "モノラル");
}

} // namespace
