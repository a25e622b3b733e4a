#include "document/UOption.h"
#include "document/DocumentTexts.h"
#include "document/IniFile.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

QString& PathForTests() {
    static QString path;
    return path;
}

} // namespace

TForm3::TForm3(QWidget* Parent) : QDialog(Parent) {}

void TForm3::LoadSettings() {
    const std::optional<IniFile> file = IniFile::Read(SettingsFilePath());
    if (!file) return;
    const DocumentSettings defaults;
    const QLocale locale;
    Settings.TrackCount =
        file->ReadInteger(SettingsEditSection, SettingsTracksKey, defaults.TrackCount);
    Settings.ShowGrid = file->ReadBool(SettingsEditSection, SettingsShowGridKey, defaults.ShowGrid);
    Settings.IntroLength =
        file->ReadFloat(SettingsPlaySection, SettingsIntroKey, defaults.IntroLength, locale);
    Settings.OutBufferSize =
        file->ReadInteger(SettingsPlaySection, SettingsBufferSizeKey, defaults.OutBufferSize);
    // The count keeps the low 16 bits of what the file holds.
    Settings.OutBufferCount = static_cast<uint16_t>(static_cast<uint32_t>(
        file->ReadInteger(SettingsPlaySection, SettingsBufferCountKey, defaults.OutBufferCount)));
    Settings.ScrollWhilePlaying =
        file->ReadBool(SettingsViewSection, SettingsScrollKey, defaults.ScrollWhilePlaying);
}

void TForm3::SaveSettings() {
    const QString path = SettingsFilePath();
    const auto cannotWrite = [&] {
        return std::runtime_error(SettingsWriteFailed.arg(path).toStdString());
    };
    std::optional<IniFile> read = IniFile::Read(path);
    // A file that is there but cannot be read would lose its other lines if written afresh.
    if (!read && QFileInfo::exists(path)) throw cannotWrite();
    IniFile file = read ? std::move(*read) : IniFile();
    const QLocale locale;
    file.WriteInteger(SettingsEditSection, SettingsTracksKey, Settings.TrackCount);
    file.WriteBool(SettingsEditSection, SettingsShowGridKey, Settings.ShowGrid);
    file.WriteFloat(SettingsPlaySection, SettingsIntroKey,
                    static_cast<double>(Settings.IntroLength), locale);
    file.WriteInteger(SettingsPlaySection, SettingsBufferSizeKey, Settings.OutBufferSize);
    file.WriteInteger(SettingsPlaySection, SettingsBufferCountKey, Settings.OutBufferCount);
    file.WriteBool(SettingsViewSection, SettingsScrollKey, Settings.ScrollWhilePlaying);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!file.Write(path)) throw cannotWrite();
}

DocumentSettings SettingsForNewDocument() {
    TForm3 form;
    form.LoadSettings();
    DocumentSettings settings = form.Settings;
    // The file is read without range checks, but a block must fit the document's buffer.
    settings.OutBufferSize = std::clamp(settings.OutBufferSize, MinOutBufferSize, MaxOutBufferSize);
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

// Placeholder until the dialog's window lands.
bool TForm3::EditSettings(const DocumentSettings& Given) {
    Settings = Given;
    return false;
}
