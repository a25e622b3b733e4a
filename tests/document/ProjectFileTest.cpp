// Projects: three documents edited by a seeded command sequence, kept as project files, closed
// and opened again give the same mixes, and the same mix at every undo and redo step; the
// project's text keeps names of any bytes; a project is never written onto a source; hostile
// files are refused with the line that is wrong. Real WAV files, real project files on disk.
#include "files/ProjectFile.h"
#include "BoxWatcher.h"
#include "RandomCommands.h"
#include "RunCommand.h"
#include "files/SourceFingerprint.h"
#include <QFile>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace editcmd;

namespace {

// The bytes are taken over unchanged, so the reader sees exactly what is on disk, line ends
// included.
std::string ReadText(const std::string& Path) {
    const Bytes bytes = testwav::ReadFile(Path);
    return {bytes.begin(), bytes.end()};
}

// The tests close documents by clearing Docs, so a reference from NewDocument or Reopen is good
// only until then. Whatever is compared after closing has to be copied out first.
class Projects : public TDocuments, protected TRandomCommands {
protected:
    // The project at Path in a new document, each source found where the project says (and
    // checked to be the file it was).
    TEditForm& Reopen(const std::string& Path) {
        const TProjectData data = ReadProjectText(ReadText(Path));
        std::vector<std::string> names;
        for (const TProjectSource& source : data.Sources) {
            const auto print = FingerprintOfSource(source.AbsolutePath);
            EXPECT_TRUE(print && print->Size == source.Size && print->Hash == source.Fingerprint)
                << source.AbsolutePath;
            // One name for each entry of data.Sources, in the same order. It is added even when
            // the fingerprint check failed, so the two lists stay parallel and the test goes on to
            // report the mixes too.
            names.push_back(source.AbsolutePath);
        }
        TEditForm& doc = NewDocument();
        // LoadProject gets only the data and the source names, so the document is told the path of
        // its project here.
        doc.ProjectFileName = Path;
        doc.LoadProject(data, names);
        return doc;
    }

    // Deletes From to To on track 0.
    static void DeleteOnFirstTrack(TEditForm& Doc, Extended From, Extended To) {
        // DeleteSelection takes no arguments: mode, span and track all come from the document's
        // selection, which therefore has to be complete before the call.
        Doc.SelectionMode = SelAll;
        Doc.SelStart = From;
        Doc.SelEnd = To;
        Select(Doc, {0});
        Doc.DeleteSelection();
    }
    // The mix after every undo down to the first step, then after every redo back up.
    static std::vector<Bytes> WalkMixes(TEditForm& Doc) {
        // The mix before the first undo is not in the list. With five groups and the cursor after
        // the third, the list holds three mixes from undoing and then five from redoing. The walk
        // ends with everything redone, here after the fifth group, so it can leave the history
        // cursor elsewhere than it found it.
        std::vector<Bytes> mixes;
        while (States(Doc).CanUndo) {
            Doc.UndoGroup();
            mixes.push_back(MixAll(Doc));
        }
        while (States(Doc).CanRedo) {
            Doc.RedoGroup();
            mixes.push_back(MixAll(Doc));
        }
        return mixes;
    }
};

TEST_F(Projects, ReopenedDocumentsMixAndUndoAndRedoAsBeforeClosing) {
    for (const uint32_t seed : {20261216u, 7u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Each seed starts from the same state: the generator is reseeded, and neither documents
        // nor clipboard contents are left from the run before, which could change what the
        // commands do.
        Rng.seed(seed);
        Docs.clear();
        Clipboard->Clear();
        TEditForm* docs[] = {&NewDocument(), &NewDocument(), &NewDocument()};
        docs[0]->SetSource(Source("a.wav", 3));
        // This source differs from the others on purpose of coverage: 22050 * 2 + 1234 is 45334
        // frames, about 2.056 s at 22,050 Hz, so its end falls on no whole second.
        docs[1]->SetSource(FindOrOpenSource(
            Dir.Write("b.wav", testwav::Canonical(2, 22050, 16,
                                                  testwav::Pattern(2, 16, 22050 * 2 + 1234, 99)))));
        docs[2]->SetSource(Source("c.wav", 4));
        for (int step = 0; step < 200; ++step) {
            // The document is drawn anew at every step, so the commands of the three are
            // interleaved instead of running one document after the other.
            TEditForm& doc = *docs[Pick(0, 2)];
            RandomSelection(doc);
            RandomCommand(doc);
        }

        std::vector<Bytes> mixes;
        std::vector<std::string> paths;
        // All three are saved, and their mixes taken, before any history is walked. A walk moves
        // the history cursor, so the file and the mix kept for it would otherwise describe
        // different states.
        for (size_t i = 0; i < 3; ++i) {
            paths.push_back(Dir.Path("doc" + std::to_string(i) + ".sorvane"));
            ASSERT_TRUE(docs[i]->SaveProjectTo(paths[i]));
            EXPECT_FALSE(docs[i]->Modified);
            mixes.push_back(MixAll(*docs[i]));
        }
        std::vector<std::vector<Bytes>> walks;
        std::vector<int32_t> cursors;
        std::vector<std::vector<std::string>> layouts;
        for (TEditForm* doc : docs) {
            // Read before WalkMixes, which may leave the cursor further on than it was when the
            // project was saved.
            cursors.push_back(doc->History.Cursor);
            walks.push_back(WalkMixes(*doc));
        }
        // The pointers in docs dangle from here on; the comparisons below use only the copied
        // mixes, walks and cursors.
        Docs.clear(); // closed

        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE("document " + std::to_string(i));
            TEditForm& doc = Reopen(paths[i]);
            CheckInvariants(doc);
            EXPECT_EQ(doc.History.Cursor, cursors[i]);
            EXPECT_FALSE(doc.Modified);
            EXPECT_TRUE(MixAll(doc) == mixes[i]);
            const std::vector<Bytes> walk = WalkMixes(doc);
            // This has to stop the test on a mismatch, because the loop below indexes both lists
            // by the same k.
            ASSERT_EQ(walk.size(), walks[i].size());
            for (size_t k = 0; k < walk.size(); ++k)
                EXPECT_TRUE(walk[k] == walks[i][k]) << "step " << k;
        }
    }
}

TEST_F(Projects, UndoAfterReopeningGoesBackToTheOpenedFile) {
    TEditForm& doc = NewDocument();
    doc.SetSource(Source("take.wav", 2));
    const Bytes opened = MixAll(doc);
    DeleteOnFirstTrack(doc, 0.5L, 1.0L);
    // Only the times are set for the second edit; mode and track are not set again after
    // DeleteOnFirstTrack.
    doc.SelStart = 0.2L;
    doc.SelEnd = 0.4L;
    doc.ClearSelection();
    const std::string path = Dir.Path("take.sorvane");
    ASSERT_TRUE(doc.SaveProjectTo(path));
    const Bytes edited = MixAll(doc);
    Docs.clear();

    TEditForm& again = Reopen(path);
    EXPECT_TRUE(MixAll(again) == edited);
    EXPECT_EQ(again.windowTitle(), QStringLiteral("take.sorvane"));
    // The comparison is exact. 0.2 has no finite binary form, so it holds only if the project's
    // text carries the full precision of the value.
    EXPECT_EQ(again.SelStart, 0.2L);
    EXPECT_TRUE(again.Tracks[0]->Selected);
    // Two groups were made, the deletion and the clearing, so two undos reach the opened file.
    // That CanUndo is then false shows that setting the source is not an undo step itself.
    again.UndoGroup();
    again.UndoGroup();
    EXPECT_TRUE(MixAll(again) == opened);
    EXPECT_FALSE(States(again).CanUndo);
    // The undone groups stay in the history, and a redo brings them back.
    again.RedoGroup();
    again.RedoGroup();
    EXPECT_TRUE(MixAll(again) == edited);
}

// Sources in other formats than WAV are kept by a project as WAV ones are: fingerprinted by
// their file's bytes, found again and decoded to the same mix.
TEST_F(Projects, FlacAndMp3SourcesReopenToTheSameMix) {
    const std::string wav = Dir.Write(
        "take.wav", testwav::Canonical(2, 44100, 16, testwav::Pattern(2, 16, 44100 * 2, 4)));
    std::string said;
    // The encoders run as outside programs, so flac and lame must be installed. The && passes on a
    // failure of either one, and said is printed with it.
    ASSERT_EQ(testwav::RunCommand("flac -s -o '" + Dir.Path("take.flac") + "' '" + wav +
                                      "' && lame --quiet -b 128 '" + wav + "' '" +
                                      Dir.Path("take.mp3") + "'",
                                  said),
              0)
        << said;
    TEditForm& doc = NewDocument();
    doc.SetSource(FindOrOpenSource(Dir.Path("take.flac")));
    doc.SetTrackCount(2);
    Lay(doc, 1, FindOrOpenSource(Dir.Path("take.mp3")));
    // The deletion falls on track 0, the FLAC source, while the MP3 on track 1 is left as laid;
    // the mix compared below depends on both decoders.
    DeleteOnFirstTrack(doc, 0.5L, 1.0L);
    const std::string path = Dir.Path("takes.sorvane");
    ASSERT_TRUE(doc.SaveProjectTo(path));
    const Bytes edited = MixAll(doc);
    Docs.clear();

    TEditForm& again = Reopen(path);
    EXPECT_TRUE(MixAll(again) == edited);
}

TEST_F(Projects, NamesOfAnyBytesKeepTheirPlaceInTheText) {
    // Each name is awkward in its own way. The literal %41 is there because an encoder that left
    // the percent sign alone would get the name back as "A.wav"; the bytes ff and fe are not valid
    // UTF-8.
    const std::vector<std::string> names = {"/tmp/plain/a.wav", "/tmp/with space/a,b.wav",
                                            "/tmp/new\nline/%41.wav", "/tmp/\xff\xfe-latin1.wav",
                                            "/tmp/日本語/音.wav"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string encoded = EncodePath(name);
        // Blanks separate the fields of a record and newlines the records, so an encoded path may
        // contain neither.
        EXPECT_EQ(encoded.find_first_of(" \n\r\t"), std::string::npos);
        std::string decoded;
        ASSERT_TRUE(DecodePath(encoded, decoded));
        EXPECT_EQ(decoded, name);
    }
    EXPECT_EQ(EncodePath("/tmp/日本語/音.wav"), "/tmp/日本語/音.wav"); // UTF-8 stays readable
    std::string ignored;
    // An escape without digits, one cut short, one that is not hexadecimal, and one that would put
    // a NUL into the path.
    for (const char* bad : {"%", "%4", "%zz", "/a%00b"})
        EXPECT_FALSE(DecodePath(bad, ignored)) << bad;
    // The second argument is a folder, not a file: from /a/b/d one step up gives /a/b, and c/x.wav
    // follows. ResolvePath takes the same folder and reverses this.
    EXPECT_EQ(RelativePath("/a/b/c/x.wav", "/a/b/d"), "../c/x.wav");
    EXPECT_EQ(ResolvePath("../c/x.wav", "/a/b/d"), "/a/b/c/x.wav");
}

TEST_F(Projects, ASourceWithACommaOrANewlineInItsNameReadsBack) {
    TEditForm& doc = NewDocument();
    const std::string odd = "odd, name\nwith a line.wav";
    doc.SetSource(Source(odd, 1));
    DeleteOnFirstTrack(doc, 0.25L, 0.5L);
    const std::string path = Dir.Path("odd.sorvane");
    ASSERT_TRUE(doc.SaveProjectTo(path));
    const Bytes edited = MixAll(doc);
    Docs.clear();
    TEditForm& again = Reopen(path);
    EXPECT_TRUE(MixAll(again) == edited);
    again.UndoGroup();
    // The deletion was the only edit, so one undo brings back the whole second of sound.
    EXPECT_TRUE(MixAll(again) == Span(odd, 0, 1));
}

TEST_F(Projects, AProjectIsNeverWrittenOntoASourceAndAFailureSaysWhy) {
    TEditForm& doc = NewDocument();
    doc.SetSource(Source("keep.wav", 1));
    const Bytes before = testwav::ReadFile(Dir.Path("keep.wav"));
    // The watcher is made before the first save so that it sees both boxes: Shown[0] is for the
    // source, Shown[1] for the folder.
    TBoxWatcher watcher;
    EXPECT_FALSE(doc.SaveProjectTo(Dir.Path("keep.wav")));
    EXPECT_TRUE(testwav::ReadFile(Dir.Path("keep.wav")) == before);
    // A failed save must not leave its path behind as the document's project file, or the document
    // would count as kept there.
    EXPECT_TRUE(doc.ProjectFileName.empty());
    // A folder that is not there: the system's reason is the box's detail.
    EXPECT_FALSE(doc.SaveProjectTo(Dir.Path("no such folder/p.sorvane")));
    ASSERT_EQ(watcher.Shown.size(), 2u);
    EXPECT_TRUE(watcher.Shown[0].Text.contains(QStringLiteral("の保存に失敗しました。")));
    EXPECT_FALSE(watcher.Shown[1].Detail.isEmpty());
    EXPECT_TRUE(doc.ProjectFileName.empty());
}

// A small project as the program writes it, for the hostile variants below.
class HostileProjects : public Projects {
protected:
    // One source and one deletion give a text with a single history group. The variants search for
    // literal pieces of it, such as "clip 0,@0,0," and "tracks 8", so a change to this setup or to
    // the written form can break them. The save is checked with EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    std::string Valid() {
        TEditForm& doc = NewDocument();
        doc.SetSource(Source("s.wav", 1));
        DeleteOnFirstTrack(doc, 0.25L, 0.5L);
        const std::string path = Dir.Path("valid.sorvane");
        EXPECT_TRUE(doc.SaveProjectTo(path));
        return ReadText(path);
    }
    // Changes only the first occurrence. If From is missing the test fails and the text comes back
    // unchanged, so a variant that no longer applies is noticed.
    static std::string Replace(std::string Text, const std::string& From, const std::string& To) {
        const size_t at = Text.find(From);
        EXPECT_NE(at, std::string::npos) << From;
        return at == std::string::npos ? Text : Text.replace(at, From.size(), To);
    }
    // Gives the 1-based line of the first occurrence by counting the newlines before it: for "c"
    // in "a\nb\nc" there are two, so the result is 3. Part must occur in Text.
    static int64_t LineOf(const std::string& Text, const std::string& Part) {
        const size_t at = Text.find(Part);
        return 1 + std::count(Text.begin(), Text.begin() + static_cast<ptrdiff_t>(at), '\n');
    }
};

TEST_F(HostileProjects, AreRefusedWithTheLineThatIsWrong) {
    const std::string valid = Valid();
    // The unchanged text has to be readable, or the variants might be refused for a reason they
    // all share.
    ASSERT_NO_THROW(ReadProjectText(valid));
    const int64_t firstClip = LineOf(valid, "clip ");
    const int64_t history = LineOf(valid, "history ");
    const int64_t end = LineOf(valid, "end\n");
    const std::string source = valid.substr(valid.find("source "));
    const std::string sourceLine = source.substr(0, source.find('\n'));
    // The source line's whole hash, its fifth field.
    std::string wholeHash = sourceLine;
    // Each pass drops one field and the blank after it, so four passes leave the fifth field in
    // front. The blanks put around it next make Replace match the whole field and not a part of a
    // longer one.
    for (int i = 0; i < 4; ++i)
        wholeHash.erase(0, wholeHash.find(' ') + 1);
    wholeHash = " " + wholeHash.substr(0, wholeHash.find(' ')) + " ";
    const std::string historyPart = valid.substr(valid.find("history "));
    const std::string historyLine = historyPart.substr(0, historyPart.find('\n'));
    // The last number of the history line is the count and the one before it the cursor. A cursor
    // equal to the count is still in range, so the variant uses one more: a count of 2 gives
    // "history 3 2".
    const std::string count = historyLine.substr(historyLine.rfind(' ') + 1);
    const std::string pastCursor = "history " + std::to_string(std::stoi(count) + 1) + " " + count;
    const std::string redoPart = valid.substr(valid.find("redoselection "));
    // The newline is included so that replacing redoLine by nothing removes the line altogether.
    // What followed it then stands at groupLine + 1, where the error is expected.
    const std::string redoLine = redoPart.substr(0, redoPart.find('\n') + 1);
    const int64_t groupLine = LineOf(valid, "undoselection ");
    struct Case {
        const char* Name;
        std::string Text;
        // The numbers come from the valid text, which works because no variant adds or removes a
        // line above the one reported.
        int64_t Line;
        const char* Says;
    };
    // Each text is meant to fail one check, and line and wording together show which one did. A
    // raw newline in a path splits the record, so its first half has too few fields. A trailing
    // blank counts as a further, empty field. A hash of 17 hexadecimal digits is longer than 64
    // bits can hold. The promise of 2000000000 lines has to fail at the first record that is not a
    // line.
    const Case cases[] = {
        {"empty", "", 1, "途中で終わって"},
        {"not a project", "RIFF....WAVEfmt ", 1, "プロジェクトファイルではありません"},
        {"newer version",
         Replace(valid, "sorvane-project " + std::to_string(ProjectFormatVersion),
                 "sorvane-project " + std::to_string(ProjectFormatVersion + 1)),
         1, "新しい版"},
        {"truncated in a record", valid.substr(0, valid.find("clip ") + 14), firstClip, "コンマ"},
        {"truncated before the end", valid.substr(0, valid.find("end\n")), end, "途中で終わって"},
        {"a path with a newline",
         Replace(valid, sourceLine, Replace(sourceLine, "/s.wav", "/s\n.wav")),
         LineOf(valid, "source "), "項目の数"},
        {"a NUL in a path", Replace(valid, "/s.wav", "/s%00.wav"), LineOf(valid, "file "), "パス"},
        {"a whole hash that is not hexadecimal",
         Replace(valid, sourceLine, Replace(sourceLine, wholeHash, " 12x4 ")),
         LineOf(valid, "source "), "指紋"},
        {"a whole hash of 17 digits",
         Replace(valid, sourceLine, Replace(sourceLine, wholeHash, " 12345678901234567 ")),
         LineOf(valid, "source "), "指紋"},
        {"a source line without the whole hash",
         Replace(valid, sourceLine, Replace(sourceLine, wholeHash, " ")), LineOf(valid, "source "),
         "項目の数"},
        {"a volume out of range", Replace(valid, ",255,255,128,128,\n", ",300,255,128,128,\n"),
         firstClip, "範囲外"},
        {"a track out of range", Replace(valid, "clip 0,", "clip 8,"), firstClip, "範囲外"},
        {"an unknown source", Replace(valid, "clip 0,@0,", "clip 0,@7,"), firstClip, "範囲外"},
        {"a negative length", Replace(valid, "clip 0,@0,0,", "clip 0,@0,-1,"), firstClip, "範囲外"},
        {"an infinite time", Replace(valid, "clip 0,@0,0,", "clip 0,@0,INF,"), firstClip, "数値"},
        {"a cursor past the history", Replace(valid, historyLine, pastCursor), history, "範囲外"},
        // The first record after the lines given (a group's selection) is where a line was due.
        {"more lines promised than given", Replace(valid, historyLine, "history 0 2000000000"),
         groupLine, "\"line\""},
        {"a line of another kind", Replace(valid, ",DEL,", ",MOV,"), LineOf(valid, ",DEL,"),
         "種類"},
        {"a trailing blank", Replace(valid, "tracks 8", "tracks 8 "), LineOf(valid, "tracks"),
         "項目の数"},
        {"a group's selection on a line that is no mark",
         Replace(valid, "undoselection 0 ", "undoselection 1 "), groupLine, "グループの先頭"},
        {"a group's selection without the one redo takes", Replace(valid, redoLine, ""),
         groupLine + 1, "\"redoselection\""},
        {"a group's selection of a mode there is not",
         Replace(valid, "undoselection 0 1 ", "undoselection 0 6 "), groupLine, "範囲外"},
        {"a control character", Replace(valid, "tracks 8", "tracks\t8"), LineOf(valid, "tracks"),
         "制御文字"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Only EProjectLineError is accepted; an exception of another type leaves the loop and
        // fails the test. A text read without complaint is recorded as a failure and the next case
        // still runs.
        try {
            ReadProjectText(c.Text);
            ADD_FAILURE() << "read without complaint";
        } catch (const EProjectLineError& e) {
            EXPECT_EQ(e.Line, c.Line);
            EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
        }
    }
}

TEST_F(HostileProjects, MillionsOfLinesAfterTheEndAreRefusedAtTheFirst) {
    std::string text = Valid();
    // The text ends with a newline, so the number of newlines is the number of its last line, and
    // the first line added below is one more.
    const int64_t lines = std::count(text.begin(), text.end(), '\n');
    // "line -,x\n" is 9 bytes, so 27,000,000 bytes are reserved at once and the loop does not have
    // to move the text as it grows.
    text.reserve(text.size() + 3'000'000 * 9);
    for (int i = 0; i < 3'000'000; ++i)
        text += "line -,x\n";
    try {
        ReadProjectText(text);
        ADD_FAILURE() << "read without complaint";
    } catch (const EProjectLineError& e) {
        // The error names the first added line, though each of the three million would be equally
        // out of place.
        EXPECT_EQ(e.Line, lines + 1);
    }
}

} // namespace
