/*
 * Checks how the settings file is read, brought into range, written and located, mainly through
 * TForm3's LoadSettings and SaveSettings and through SettingsForNewDocument. Tests write raw bytes
 * to a file in a temporary folder and compare the values read, or save values and compare the
 * whole file byte for byte. They share one program-wide path override, which the fixture sets and
 * some tests replace; loading and saving both follow it, so it has to be in place before a form
 * loads or saves. Reading falls back to defaults, while a failed save throws EFileError.
 */
#include "settings/SettingsFile.h"
#include "BoxWatcher.h"
#include "DialogTestSupport.h"
#include "SettingsScope.h"
#include "TestWaveOut.h"
#include "WavFixture.h"
#include "document/DocumentTexts.h"
#include "document/UEditForm.h"
#include "document/UOption.h"
#include "settings/FileError.h"
#include "settings/IniFile.h"
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

// The sections and keys in Shift_JIS, written out here so that the file's bytes are checked
// independently of the converter the program uses.
const QByteArray Edit = QByteArray::fromHex("95d28f57");                     // 編集
// Edit, Play and View name sections; the other constants are keys within them.
const QByteArray Tracks = QByteArray::fromHex("836783898362834e");           // トラック
const QByteArray ShowGrid = QByteArray::fromHex("834f838a83628368955c8ea6"); // グリッド表示
const QByteArray Play = QByteArray::fromHex("8dc490b6");                     // 再生
const QByteArray Intro = QByteArray::fromHex("834383938367838d");            // イントロ
const QByteArray BufferSize = QByteArray::fromHex("836f836283748340835483438359"); // バッファサイズ
const QByteArray BufferCount = QByteArray::fromHex("836f8362837483409094"); // バッファ数
// The second byte, 5c, is a backslash in ASCII, so this name also shows that the bytes are not
// taken for an escape.
const QByteArray View = QByteArray::fromHex("955c8ea6");                    // 表示
const QByteArray Scroll = QByteArray::fromHex("8358834e838d815b838b");      // スクロール
const QByteArray Peaks = QByteArray::fromHex("91538be68ad48373815b834e");   // 全区間ピーク
const QByteArray TimeFormat = QByteArray::fromHex("8e9e8ad4955c8ea6");      // 時間表示
const QByteArray FitOnOpen =
    QByteArray::fromHex("8a4a82a282bd82c682ab915391cc955c8ea6"); // 開いたとき全体表示
const QByteArray Device = QByteArray::fromHex("8f6f97cd8366836f83438358"); // 出力デバイス

// The ending is a parameter so that files with LF can be built too; an empty one makes a last line
// that is not ended.
QByteArray Section(const QByteArray& Name, const char* Ending = "\r\n") {
    return '[' + Name + ']' + Ending;
}
QByteArray Line(const QByteArray& Key, const char* Value, const char* Ending = "\r\n") {
    return Key + '=' + Value + Ending;
}

// A file that cannot be opened gives an empty array, the same as an empty file, so compare the
// result with text that is not empty.
QByteArray ReadAll(const std::string& Path) {
    QFile file(QString::fromStdString(Path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Opening for writing empties a file that exists, so nothing of an earlier case remains. A failed
// ASSERT here leaves only this helper; the calling test goes on with its failure recorded.
void WriteAll(const std::string& Path, const QByteArray& Bytes) {
    QFile file(QString::fromStdString(Path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(Bytes), Bytes.size());
}

// Every test works on a settings file of its own temporary folder.
class SettingsFile : public testing::Test {
protected:
    // A new form for each load keeps values of an earlier load from passing for values read from
    // the file.
    DocumentSettings Load() {
        TForm3 form;
        form.LoadSettings();
        return form.Settings;
    }

    // The order of these members matters: the scope is built from the folder, and FilePath refers
    // to a member of the scope. In reverse, the scope ends before its folder does.
    testwav::TempDir Dir;
    TSettingsScope Settings{Dir};
    const std::string& FilePath = Settings.Path;
};

// Compares the six values the tests vary most; the parameter Tracks hides the key constant of that
// name. Other settings, such as WholeColumnPeaks, need checks of their own.
void ExpectFileValues(const DocumentSettings& s, int32_t Tracks, bool Grid, Extended Intro,
                      int32_t Size, uint16_t Count, bool Scroll) {
    EXPECT_EQ(s.TrackCount, Tracks);
    EXPECT_EQ(s.ShowGrid, Grid);
    EXPECT_EQ(s.IntroLength, Intro);
    EXPECT_EQ(s.OutBufferSize, Size);
    EXPECT_EQ(s.OutBufferCount, Count);
    EXPECT_EQ(s.ScrollWhilePlaying, Scroll);
}

TEST_F(SettingsFile, WithoutAReadableFileEverySettingIsTheDefaultAndNothingIsWritten) {
    for (const bool asFolder : {false, true}) {
        SCOPED_TRACE(asFolder ? "a folder in the file's place" : "no file");
        if (asFolder) {
            // A folder with the file's name exists but cannot be opened as a file, which tells
            // "there but unreadable" from "not there".
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(FilePath)));
        }
        // The options dialog and a new document must start from the same values, so both ways of
        // loading are held to one list.
        for (const DocumentSettings& s : {Load(), SettingsForNewDocument()}) {
            ExpectFileValues(s, 8, true, 3, 2048, 16, true);
            EXPECT_EQ(s.GridInterval, 0.1L);
            EXPECT_EQ(s.GridOffset, 0);
            EXPECT_EQ(s.SecPerPixel, 0.01L);
            EXPECT_EQ(s.OutputFormat.nChannels(), 1);
            EXPECT_EQ(s.OutputFormat.nSamplesPerSec(), 22050u);
            EXPECT_EQ(s.OutputFormat.wBitsPerSample(), 8);
        }
        EXPECT_EQ(QFileInfo(QString::fromStdString(FilePath)).isDir(), asFolder);
    }
}

TEST_F(SettingsFile, ValuesAreReadByTheFileRules) {
    // The six values as the file holds them (nullptr: key missing), and what is read.
    const struct {
        const char* Name;
        // The order is tracks, grid, intro, buffer size, buffer count, scroll. Text that is no
        // number gives the default, and so does "1.5" or "12k" for a whole number. A number
        // outside its range gives the nearest end: size "100" becomes 500. "0xFFFFFFFF" is taken
        // as -1 and gives 1 track, whereas "2147483648" does not fit 32 bits and gives the default
        // 8.
        const char* Text[6];
        int32_t Tracks;
        // A switch is off only for zero: "2", "0X2" and "-1" turn it on, "0x0" turns it off, and
        // "yes" leaves the default.
        bool Grid;
        Extended Intro;
        int32_t Size;
        // The count is brought into range before it is narrowed to 16 bits: "-1" gives 2, whereas
        // a narrowed 65535 would have given 128.
        uint16_t Count;
        bool Scroll;
    } cases[] = {
        {"plain", {"4", "0", "2.5", "4096", "32", "0"}, 4, false, 2.5L, 4096, 32, false},
        {"hexadecimal",
         {"0x10", "0X2", "7", "0x1000", "0xff", "0x0"},
         16,
         true,
         7,
         4096,
         128, // 255, brought into the dialog's range
         false},
        {"junk gives defaults",
         {"abc", "yes", "three", "12k", "1.5", "true"},
         8,
         true,
         3,
         2048,
         16,
         true},
        {"\"0x\" alone is no number",
         {"0x", "0x", "0x", "0x", "0x", "0X"},
         8,
         true,
         3,
         2048,
         16,
         true},
        {"empty values", {"", "", "", "", "", ""}, 8, true, 3, 2048, 16, true},
        {"missing keys",
         {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
         8,
         true,
         3,
         2048,
         16,
         true},
        {"below the ranges", {"-3", "-1", "1E1", "100", "0", "2"}, 1, true, 10, 500, 2, true},
        {"above the ranges",
         {"0", "1", "0.1", "99999", "70000", "1"},
         1,
         true,
         1,
         44100,
         128,
         true},
        {"negative values",
         {"0xFFFFFFFF", "1", " 20 ", "+5", "-1", "1"},
         1,
         true,
         20,
         500,
         2,
         true},
        {"beyond 32 bits",
         {"2147483648", "0x100000000", "1", "1", "1", "1"},
         8,
         true,
         1,
         500,
         2,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto line = [&](const QByteArray& Key, int Index) {
            // A null leaves the whole line out, while an empty text writes the key with nothing
            // after the equals sign; the two are separate cases.
            return c.Text[Index] ? Line(Key, c.Text[Index]) : QByteArray();
        };
        WriteAll(FilePath, Section(Edit) + line(Tracks, 0) + line(ShowGrid, 1) + Section(Play) +
                               line(Intro, 2) + line(BufferSize, 3) + line(BufferCount, 4) +
                               Section(View) + line(Scroll, 5));
        ExpectFileValues(Load(), c.Tracks, c.Grid, c.Intro, c.Size, c.Count, c.Scroll);
    }
}

TEST_F(SettingsFile, SavingWritesTheSevenKeysAndKeepsEveryOtherByte) {
    // All values set here differ from the defaults except the buffer count, so a key written with
    // its default instead of the form's value shows up.
    DocumentSettings settings;
    settings.TrackCount = 12;
    settings.ShowGrid = false;
    settings.IntroLength = 2.5L;
    settings.OutBufferSize = 4096;
    settings.OutBufferCount = 16;
    settings.ScrollWhilePlaying = false;
    settings.WholeColumnPeaks = true;

    const struct {
        const char* Name;
        // No value means that there is no file before the save, which is not the same as an empty
        // file.
        std::optional<QByteArray> Before;
        DocumentSettings Settings;
        // Ten keys are expected. A key already there keeps its place and the text up to the equals
        // sign, so " = 4 " becomes " =12". A missing key goes after the last key of its section,
        // ahead of a blank line, and a missing section goes to the end. New lines take the file's
        // own ending, and a last line without one gets it before more is added.
        QByteArray After;
    } cases[] = {
        {"new file: three sections in order, CR LF", std::nullopt, DocumentSettings{},
         Section(Edit) + Line(Tracks, "8") + Line(ShowGrid, "1") + Section(Play) +
             Line(Intro, "3") + Line(BufferSize, "2048") + Line(BufferCount, "16") +
             Line(Device, "default") + Section(View) + Line(Scroll, "1") + Line(Peaks, "0") +
             Line(TimeFormat, "0") + Line(FitOnOpen, "0")},
        {"existing file with comments, other keys and sections",
         "; \x81\x7f comment\r\n" + Section(Edit) + "Other=abc\r\n" + Tracks + " = 4 \r\n\r\n" +
             Section("Mine") + "x = y\r\n" + Section(Play) + Line(Intro, "7") +
             Line(BufferCount, "16"),
         settings,
         "; \x81\x7f comment\r\n" + Section(Edit) + "Other=abc\r\n" + Tracks + " =12\r\n" +
             Line(ShowGrid, "0") + "\r\n" + Section("Mine") + "x = y\r\n" + Section(Play) +
             Line(Intro, "2.5") + Line(BufferCount, "16") + Line(BufferSize, "4096") +
             Line(Device, "default") + Section(View) + Line(Scroll, "0") + Line(Peaks, "1") +
             Line(TimeFormat, "0") + Line(FitOnOpen, "0")},
        {"LF file without a last line ending", Section(View, "\n") + Line(Scroll, "1", ""),
         settings,
         Section(View, "\n") + Line(Scroll, "0", "\n") + Line(Peaks, "1", "\n") +
             Line(TimeFormat, "0", "\n") + Line(FitOnOpen, "0", "\n") + Section(Edit, "\n") +
             Line(Tracks, "12", "\n") + Line(ShowGrid, "0", "\n") + Section(Play, "\n") +
             Line(Intro, "2.5", "\n") + Line(BufferSize, "4096", "\n") +
             Line(BufferCount, "16", "\n") + Line(Device, "default", "\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The file of the case before has to go, or the new-file case would depend on the order of
        // the rows.
        QFile::remove(QString::fromStdString(FilePath));
        if (c.Before) WriteAll(FilePath, *c.Before);
        TForm3 form;
        form.Settings = c.Settings;
        form.SaveSettings();
        // Comparing all bytes also catches changes to comments, blank lines and keys of the user,
        // which reading the values back would miss.
        EXPECT_EQ(ReadAll(FilePath), c.After);
        const DocumentSettings& s = c.Settings;
        // Reading the saved file back shows that writer and reader agree on the form of each
        // value.
        ExpectFileValues(Load(), s.TrackCount, s.ShowGrid, s.IntroLength, s.OutBufferSize,
                         s.OutBufferCount, s.ScrollWhilePlaying);
        EXPECT_EQ(Load().WholeColumnPeaks, s.WholeColumnPeaks);
    }
}

TEST_F(SettingsFile, IntroLengthRoundTripsInTheLocaleForm) {
    const QLocale german(QLocale::German, QLocale::Germany);
    // A value below the dialog's least is written as it is and read back as that least.
    const struct {
        // Intro is what the form holds, Text what the file must then contain, and Read what a
        // later load gives. With 0.1 these are 0.1, "0.1" and 1: saving does not bring the value
        // into range, loading does.
        Extended Intro;
        QLocale Locale;
        const char* Text;
        Extended Read;
    } cases[] = {
        {2.5L, QLocale::c(), "2.5", 2.5L}, {0.1L, QLocale::c(), "0.1", 1},
        {20, QLocale::c(), "20", 20},      {2.5L, german, "2,5", 2.5L},
        {0.1L, german, "0,1", 1},          {10.5L, german, "10,5", 10.5L},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // The scope covers both the save and the load, since a text such as "2,5" is a number only
        // under the locale that wrote it.
        const TLocaleScope locale(c.Locale);
        TForm3 form;
        form.Settings.IntroLength = c.Intro;
        form.SaveSettings();
        // The value is looked up by its decoded name, so this check does not depend on where the
        // line stands in the file.
        EXPECT_EQ(IniFile(ReadAll(FilePath)).Value(SettingsPlaySection, QStringLiteral("イントロ")),
                  QString::fromUtf8(c.Text));
        EXPECT_EQ(Load().IntroLength, c.Read);
    }
}

TEST_F(SettingsFile, NewDocumentBringsTheBufferSizeIntoItsRangeAndTheCountAndTracksToo) {
    // A number out of range goes to the nearest end, but text that is no number gives the default:
    // "-5" becomes 500, "junk" 2048. The fixed "0" for count and tracks becomes 2 and 1.
    const struct {
        const char* Size;
        int32_t Expected;
    } cases[] = {{"100", 500},     {"-5", 500},      {"500", 500},  {"3000", 3000},
                 {"44100", 44100}, {"99999", 44100}, {"junk", 2048}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Size);
        // The play section comes first here, the other way round from a file the program creates,
        // so the order of sections must not matter to the reader.
        WriteAll(FilePath, Section(Play) + Line(BufferSize, c.Size) + Line(BufferCount, "0") +
                               Section(Edit) + Line(Tracks, "0"));
        const DocumentSettings s = SettingsForNewDocument();
        EXPECT_EQ(s.OutBufferSize, c.Expected);
        EXPECT_EQ(s.OutBufferCount, 2);
        EXPECT_EQ(s.TrackCount, 1);
    }
}

// Whatever the file holds, a new document starts within the ranges the options dialog offers:
// a huge track count would cost it minutes and gigabytes, a buffer count the output refuses
// would make every Play fail.
TEST_F(SettingsFile, ValuesFromTheFileAreBroughtIntoTheRangesTheDialogOffers) {
    // The file's tracks, intro, buffer size and count, and what is read.
    const struct {
        const char* Name;
        // The rows go through each range from outside to its edges: tracks 1 to 255, intro 1 to
        // 20, buffer size 500 to 44100, buffer count 2 to 128. The edges themselves are kept,
        // "256" becomes 255 and "0.5" becomes 1. A count of 65535 fits its 16-bit field but still
        // has to come down to 128.
        const char* Text[4];
        int32_t Tracks;
        Extended Intro;
        int32_t Size;
        uint16_t Count;
    } cases[] = {
        {"far above", {"2147483647", "1E300", "2147483647", "2147483647"}, 255, 20, 44100, 128},
        {"just above", {"256", "20.5", "44101", "129"}, 255, 20, 44100, 128},
        {"the upper edges", {"255", "20", "44100", "128"}, 255, 20, 44100, 128},
        {"the lower edges", {"1", "1", "500", "2"}, 1, 1, 500, 2},
        {"just below", {"0", "0.5", "499", "1"}, 1, 1, 500, 2},
        {"far below", {"-2147483648", "-1E300", "-2147483648", "-2147483648"}, 1, 1, 500, 2},
        {"65535 buffers", {"8", "3", "2048", "65535"}, 8, 3, 2048, 128},
        {"within, a fraction of a second kept", {"12", "2.5", "4096", "8"}, 12, 2.5L, 4096, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteAll(FilePath, Section(Edit) + Line(Tracks, c.Text[0]) + Section(Play) +
                               Line(Intro, c.Text[1]) + Line(BufferSize, c.Text[2]) +
                               Line(BufferCount, c.Text[3]));
        // The file has no keys for grid and scrolling here, so both are expected at their default,
        // true.
        for (const DocumentSettings& s : {Load(), SettingsForNewDocument()})
            ExpectFileValues(s, c.Tracks, true, c.Intro, c.Size, c.Count, true);
    }
}

// A file far larger than any the program writes is refused with a message instead of read:
// reading it would hold up every new document. Nor is it ever written, which would lose the
// user's lines in it.
TEST_F(SettingsFile, AFileOverTheLimitIsRefusedWithAMessageAndNeverRewritten) {
    QByteArray bytes = Section(Edit) + Line(Tracks, "3") + Section(Play) + Line(BufferCount, "4") +
                       Section("Mine");
    // The file is filled with lines of 66 bytes until it is just over the limit, at most one line
    // beyond it. The padding sits in a section the program does not use, and the real keys come
    // first, so defaults afterwards prove that nothing was read.
    while (bytes.size() <= MaxSettingsFileSize)
        bytes += "key=" + QByteArray(60, 'x') + "\r\n";
    WriteAll(FilePath, bytes);
    const QString path = QString::fromStdString(FilePath);
    {
        // The watcher has to exist before the document, whose construction already loads the
        // settings and shows a box.
        TBoxWatcher boxes;
        const auto doc = std::make_unique<TEditForm>(nullptr, std::make_unique<TTestWaveOut>());
        // The file says 3 tracks and 4 buffers; 8 and 16 are the defaults.
        EXPECT_EQ(doc->TrackCount(), 8);
        EXPECT_EQ(doc->OutBufferCount, 16);
        ExpectFileValues(Load(), 8, true, 3, 2048, 16, true);
        // One box comes from making the document and one from Load, so each attempt to read gives
        // its own message.
        ASSERT_EQ(boxes.Shown.size(), 2u);
        for (const TShownBox& box : boxes.Shown) {
            EXPECT_EQ(box.Icon, QMessageBox::Warning);
            EXPECT_EQ(box.Text, SettingsFileTooLarge.arg(path));
        }
    }
    TForm3 form;
    form.Settings.TrackCount = 5;
    // Saving reports by exception, not by a box. It has to refuse here, because the lines it could
    // not read would be missing from what it writes.
    try {
        form.SaveSettings();
        ADD_FAILURE() << "a file that was not read was written";
    } catch (const EFileError& e) {
        // what() names the file that could not be written, while Reason() carries the cause, here
        // the same text the warning showed.
        EXPECT_EQ(QString::fromUtf8(e.what()), SettingsWriteFailed.arg(path));
        EXPECT_EQ(e.Reason(), SettingsFileTooLarge.arg(path));
    }
    EXPECT_EQ(ReadAll(FilePath), bytes);
}

// A file of megabytes within the limit, with long sections of the user's own keys around the
// program's: every value found, and written back with every other line as it was.
TEST_F(SettingsFile, ALargeFileIsReadAndWrittenWithEveryOtherLineKept) {
    QByteArray users;
    // The block stops just past 1.7 million bytes and is used twice, which makes a file of about
    // 3.4 million. Its keys are numbered, so a line lost or moved would be noticed.
    for (int i = 0; users.size() < 1700000; ++i)
        users += "key" + QByteArray::number(i) + " = " + QByteArray(40, 'v') + "\r\n";
    WriteAll(FilePath, Section(Edit) + users + Line(Tracks, "3") + Section(Play) + users +
                           Line(BufferCount, "4"));
    // If the limit were lowered below this size, the test would check the refusal instead;
    // stopping here makes that plain.
    ASSERT_LT(QFileInfo(QString::fromStdString(FilePath)).size(), MaxSettingsFileSize);
    TForm3 form;
    // The form takes over all loaded values, so that the save changes only the track count, from 3
    // to 5, and adds the keys the file lacked.
    form.Settings = Load();
    ExpectFileValues(form.Settings, 3, true, 3, 2048, 4, true);
    form.Settings.TrackCount = 5;
    form.SaveSettings();
    // EXPECT_TRUE with a comparison keeps a failure from printing megabytes of both files. The new
    // keys must land behind the user's lines of their section, directly after the known key there.
    EXPECT_TRUE(ReadAll(FilePath) ==
                Section(Edit) + users + Line(Tracks, "5") + Line(ShowGrid, "1") + Section(Play) +
                    users + Line(BufferCount, "4") + Line(Intro, "3") + Line(BufferSize, "2048") +
                    Line(Device, "default") + Section(View) + Line(Scroll, "1") + Line(Peaks, "0") +
                    Line(TimeFormat, "0") + Line(FitOnOpen, "0"));
}

TEST_F(SettingsFile, SavingCreatesMissingFoldersAndReportsAFileItCannotWrite) {
    const std::string nested = Dir.Path("config/Sorvane/sorvane.ini");
    // From here on loading and saving use this path, no longer the fixture's FilePath. Neither
    // config nor the folder in it exists yet, so the save has to make both.
    SetSettingsFilePathForTests(QString::fromStdString(nested));
    TForm3 form;
    form.Settings.TrackCount = 5;
    form.SaveSettings();
    EXPECT_EQ(Load().TrackCount, 5);

    // A folder cannot be made under a plain file; a file that is there but cannot be read is
    // not replaced by one that lacks its other lines.
    testwav::WriteFile(Dir.Path("plain"), {1, 2, 3});
    // The folder bears the file's own name, so the path exists but opening it as a file fails.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Dir.Path("folder/sorvane.ini"))));
    for (const char* name : {"plain/sorvane.ini", "folder/sorvane.ini"}) {
        SCOPED_TRACE(name);
        const QString blocked = QString::fromStdString(Dir.Path(name));
        SetSettingsFilePathForTests(blocked);
        try {
            // Either path must end in the exception; returning without one would leave the user
            // believing that the settings were kept.
            form.SaveSettings();
            ADD_FAILURE() << "no error for a file that cannot be written";
        } catch (const EFileError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), SettingsWriteFailed.arg(blocked));
            // The reason goes with it: the step that failed and the system's words.
            EXPECT_TRUE(e.Reason().startsWith(FileReadStep + ": ") ||
                        e.Reason().startsWith(FileCreateStep + ": "))
                << e.Reason().toStdString();
        }
    }
    // The failed saves must leave what stood in the way as it was: the plain file keeps its three
    // bytes and the folder is still a folder.
    EXPECT_EQ(ReadAll(Dir.Path("plain")), QByteArray("\1\2\3"));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(Dir.Path("folder/sorvane.ini"))).isDir());
}

TEST_F(SettingsFile, TheFileLivesBesideTheExecutableWhenThatFolderTakesIt) {
    const QString exe = QString::fromStdString(Dir.Path("bin"));
    const QString config = QString::fromStdString(Dir.Path("config"));
    const QString holding = QString::fromStdString(Dir.Path("holding"));
    ASSERT_TRUE(QDir().mkpath(exe));
    ASSERT_TRUE(QDir().mkpath(holding));
    // The file has to be written before the folder loses its write permission in the next step.
    WriteAll(Dir.Path("holding/sorvane.ini"), "[x]\r\n");
    // The folder can now be read and entered but takes no new file, so it qualifies only because
    // the settings file is already in it.
    ASSERT_TRUE(QFile::setPermissions(holding, QFile::ReadOwner | QFile::ExeOwner));
    testwav::WriteFile(Dir.Path("afile"), {0});

    const struct {
        const char* Name;
        QString ExeFolder;
        QString Expected;
    } cases[] = {
        {"writable executable folder", exe, exe + "/sorvane.ini"},
        {"executable folder holding the file", holding, holding + "/sorvane.ini"},
        {"missing executable folder", QString::fromStdString(Dir.Path("gone")),
         config + "/sorvane.ini"},
        {"executable 'folder' that is a file", QString::fromStdString(Dir.Path("afile")),
         config + "/sorvane.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The config folder is never created, yet its path is the answer in the last two cases:
        // choosing a path does not need the fallback folder to exist.
        EXPECT_EQ(ChooseSettingsFilePath(c.ExeFolder, config), c.Expected);
    }
    // The write permission is given back so that the temporary folder and the file in it can be
    // deleted. Keep ASSERT checks out of the loop above, since leaving early would skip this.
    QFile::setPermissions(holding, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The override answers until it is cleared; the rule then looks at the real folders
    // without touching them.
    EXPECT_EQ(SettingsFilePath(), QString::fromStdString(FilePath));
    // An empty path clears the override. What follows depends on the machine, so only the file
    // name at the end is checked.
    SetSettingsFilePathForTests({});
    EXPECT_TRUE(SettingsFilePath().endsWith(QStringLiteral("/sorvane.ini")));
}

} // namespace
