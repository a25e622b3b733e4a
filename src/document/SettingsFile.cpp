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

QString& PathForTests() {
    static QString path;
    return path;
}

} // namespace

QString ReadSettingsFile(DocumentSettings& Settings) {
    const QString path = SettingsFilePath();
    const TIniRead read = IniFile::Read(path, MaxSettingsFileSize);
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
    Settings.OutBufferCount = static_cast<uint16_t>(std::clamp(
        file.ReadInteger(SettingsPlaySection, SettingsBufferCountKey, defaults.OutBufferCount),
        MinOutBufferCount, MaxOutBufferCount));
    Settings.ScrollWhilePlaying =
        file.ReadBool(SettingsViewSection, SettingsScrollKey, defaults.ScrollWhilePlaying);
    return {};
}

void WriteSettingsFile(const DocumentSettings& Settings) {
    const QString path = SettingsFilePath();
    const auto failure = [&path](const QString& Reason) {
        LogFileFailure(path, Reason);
        return EFileError(SettingsWriteFailed.arg(path), Reason);
    };
    TIniRead read = IniFile::Read(path, MaxSettingsFileSize);
    if (read.Status == TIniReadStatus::TooLarge) throw failure(SettingsFileTooLarge.arg(path));
    if (read.Status == TIniReadStatus::Failed) throw failure(read.Reason);
    IniFile& file = read.File;
    const QLocale locale;
    file.WriteInteger(SettingsEditSection, SettingsTracksKey, Settings.TrackCount);
    file.WriteBool(SettingsEditSection, SettingsShowGridKey, Settings.ShowGrid);
    file.WriteFloat(SettingsPlaySection, SettingsIntroKey,
                    static_cast<double>(Settings.IntroLength), locale);
    file.WriteInteger(SettingsPlaySection, SettingsBufferSizeKey, Settings.OutBufferSize);
    file.WriteInteger(SettingsPlaySection, SettingsBufferCountKey, Settings.OutBufferCount);
    file.WriteBool(SettingsViewSection, SettingsScrollKey, Settings.ScrollWhilePlaying);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString reason;
    if (!file.Write(path, reason)) throw failure(reason);
}

DocumentSettings SettingsForNewDocument(QString* Refusal) {
    DocumentSettings settings;
    const QString refusal = ReadSettingsFile(settings);
    if (Refusal != nullptr) *Refusal = refusal;
    return settings;
}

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
