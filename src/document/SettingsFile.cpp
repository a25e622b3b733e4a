/*
 * Keeps the document options and the frame's placement in one ini file, whose path
 * SettingsFilePath works out. Reading is lenient: a file that cannot be used leaves the defaults
 * or no placement, and numbers outside the allowed ranges are pulled back into them. Both writers
 * go through RewriteSettingsFile, which reads the file, changes only the keys at hand and writes
 * the result, so options and placement do not wipe out each other. A failed write is logged and
 * thrown as EFileError.
 */
#include "document/SettingsFile.h"
#include "document/DocumentTexts.h"
#include "document/FileError.h"
#include "document/IniFile.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <algorithm>

namespace {

// While this is empty, SettingsFilePath makes its ordinary choice.
QString& PathForTests() {
    static QString path;
    return path;
}

} // namespace

// Settings is touched only once the file has been read. A key then missing falls back to the
// default, not to the value the caller passed in.
QString ReadSettingsFile(DocumentSettings& Settings) {
    const QString path = SettingsFilePath();
    const TIniRead read = IniFile::Read(path, MaxSettingsFileSize);
    // Only this case gives the caller a text to show; any other unread file returns an empty one
    // and leaves Settings alone.
    if (read.Status == TIniReadStatus::TooLarge) return SettingsFileTooLarge.arg(path);
    if (read.Status != TIniReadStatus::Read) return {};
    const IniFile& file = read.File;
    const DocumentSettings defaults;
    const QLocale locale;
    // Held within the dialog's ranges: a huge track count costs a new document minutes and
    // gigabytes, a buffer count the output refuses makes every Play fail.
    Settings.TrackCount =
        std::clamp(file.ReadInteger(SettingsEditSection, SettingsTracksKey, defaults.TrackCount),
                   MinTrackCount, MaxTrackCount);
    Settings.ShowGrid = file.ReadBool(SettingsEditSection, SettingsShowGridKey, defaults.ShowGrid);
    Settings.IntroLength = std::clamp(
        file.ReadFloat(SettingsPlaySection, SettingsIntroKey, defaults.IntroLength, locale),
        Extended{MinIntroLength}, Extended{MaxIntroLength});
    Settings.OutBufferSize = std::clamp(
        file.ReadInteger(SettingsPlaySection, SettingsBufferSizeKey, defaults.OutBufferSize),
        MinOutBufferSize, MaxOutBufferSize);
    // Clamped before the narrowing: cast first, 65537 would wrap to 1 and pass as a small count.
    Settings.OutBufferCount = static_cast<uint16_t>(std::clamp(
        file.ReadInteger(SettingsPlaySection, SettingsBufferCountKey, defaults.OutBufferCount),
        MinOutBufferCount, MaxOutBufferCount));
    Settings.ScrollWhilePlaying =
        file.ReadBool(SettingsViewSection, SettingsScrollKey, defaults.ScrollWhilePlaying);
    Settings.WholeColumnPeaks =
        file.ReadBool(SettingsViewSection, SettingsPeaksKey, defaults.WholeColumnPeaks);
    return {};
}

namespace {

// Reads the file, lets Change set its values, and writes it back whole or not at all.
template <class F> void RewriteSettingsFile(F&& Change) {
    // Taken once, because the choice depends on what is on disk and the read and the write must
    // meet the same file.
    const QString path = SettingsFilePath();
    const auto failure = [&path](const QString& Reason) {
        LogFileFailure(path, Reason);
        return EFileError(SettingsWriteFailed.arg(path), Reason);
    };
    TIniRead read = IniFile::Read(path, MaxSettingsFileSize);
    // These two stop before Change runs: writing now would replace content that was never read.
    if (read.Status == TIniReadStatus::TooLarge) throw failure(SettingsFileTooLarge.arg(path));
    if (read.Status == TIniReadStatus::Failed) throw failure(read.Reason);
    Change(read.File);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString reason;
    if (!read.File.Write(path, reason)) throw failure(reason);
}

// Writes the values as they are; the ranges are applied when ReadSettingsFile reads the same keys
// back.
void WriteSettingsTo(IniFile& File, const DocumentSettings& Settings) {
    const QLocale locale;
    File.WriteInteger(SettingsEditSection, SettingsTracksKey, Settings.TrackCount);
    File.WriteBool(SettingsEditSection, SettingsShowGridKey, Settings.ShowGrid);
    File.WriteFloat(SettingsPlaySection, SettingsIntroKey,
                    static_cast<double>(Settings.IntroLength), locale);
    File.WriteInteger(SettingsPlaySection, SettingsBufferSizeKey, Settings.OutBufferSize);
    File.WriteInteger(SettingsPlaySection, SettingsBufferCountKey, Settings.OutBufferCount);
    File.WriteBool(SettingsViewSection, SettingsScrollKey, Settings.ScrollWhilePlaying);
    File.WriteBool(SettingsViewSection, SettingsPeaksKey, Settings.WholeColumnPeaks);
}

} // namespace

void WriteSettingsFile(const DocumentSettings& Settings) {
    RewriteSettingsFile([&Settings](IniFile& File) { WriteSettingsTo(File, Settings); });
}

// All four numbers are needed, or there is no placement at all.
std::optional<TFramePlacement> ReadFramePlacement() {
    const TIniRead read = IniFile::Read(SettingsFilePath(), MaxSettingsFileSize);
    if (read.Status != TIniReadStatus::Read) return std::nullopt;
    const IniFile& file = read.File;
    const auto value = [&file](const QString& Key) {
        return ParseIniInteger(file.Value(SettingsFrameSection, Key).value_or(QString()));
    };
    const auto left = value(SettingsFrameLeftKey), top = value(SettingsFrameTopKey);
    const auto width = value(SettingsFrameWidthKey), height = value(SettingsFrameHeightKey);
    // Presence is tested before the values are dereferenced. Left and top may be negative: -1200
    // with a width of 800 passes, a width of 0 does not.
    if (!left || !top || !width || !height || *width < 1 || *height < 1) return std::nullopt;
    return TFramePlacement{QRect(*left, *top, *width, *height),
                           file.ReadBool(SettingsFrameSection, SettingsFrameMaximisedKey, false)};
}

void WriteFramePlacement(const TFramePlacement& Placement) {
    RewriteSettingsFile([&Placement](IniFile& File) {
        const QRect& g = Placement.Geometry;
        File.WriteInteger(SettingsFrameSection, SettingsFrameLeftKey, g.x());
        File.WriteInteger(SettingsFrameSection, SettingsFrameTopKey, g.y());
        File.WriteInteger(SettingsFrameSection, SettingsFrameWidthKey, g.width());
        File.WriteInteger(SettingsFrameSection, SettingsFrameHeightKey, g.height());
        File.WriteBool(SettingsFrameSection, SettingsFrameMaximisedKey, Placement.Maximised);
    });
}

// Refusal may be null; otherwise it is set in either case, so an old text is cleared on success.
DocumentSettings SettingsForNewDocument(QString* Refusal) {
    DocumentSettings settings;
    const QString refusal = ReadSettingsFile(settings);
    if (Refusal != nullptr) *Refusal = refusal;
    return settings;
}

// A settings file already beside the program wins even if that folder is not writable. Without
// one, a writable program folder is taken, and ConfigFolder otherwise.
QString ChooseSettingsFilePath(const QString& ExeFolder, const QString& ConfigFolder) {
    const QDir exeFolder(ExeFolder);
    const QFileInfo exeFolderInfo(ExeFolder);
    if (exeFolder.exists(SettingsFileName) || (exeFolderInfo.isDir() && exeFolderInfo.isWritable()))
        return exeFolder.filePath(SettingsFileName);
    return QDir(ConfigFolder).filePath(SettingsFileName);
}

QString SettingsFilePath() {
    if (!PathForTests().isEmpty()) return PathForTests();
    return ChooseSettingsFilePath(
        QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

void SetSettingsFilePathForTests(const QString& Path) {
    PathForTests() = Path;
}
