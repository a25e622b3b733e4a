/*
 * Keeps a list of paths under numbered keys in one section of the settings file. Both entry points
 * load that file and decode the section through ReadFrom; adding a path also reorders the list in
 * memory, sets the numbered keys again and writes the file back. No list is held between calls.
 */
#include "settings/RecentFiles.h"
#include "settings/FileError.h"
#include "settings/IniFile.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsTexts.h"
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

// Letters, digits and the usual punctuation of paths stay readable.
const QByteArray KeptAsIs = QByteArrayLiteral("/._-~+=@:,()[]");

// Unusable places are skipped and the list closes up: with only places 1 and 3 filled, the path
// from 3 comes second.
std::vector<std::string> ReadFrom(const IniFile& File) {
    std::vector<std::string> files;
    for (int i = 1; i <= RecentFileCount; ++i) {
        const std::optional<QString> value = File.Value(RecentFilesSection, RecentFileKey.arg(i));
        if (!value || value->isEmpty()) continue;
        const QByteArray path = QByteArray::fromPercentEncoding(value->toLatin1());
        // An escape such as %00 decodes to a zero byte, which no file path can hold.
        if (path.isEmpty() || path.contains('\0')) continue;
        files.push_back(path.toStdString());
    }
    return files;
}

} // namespace

std::vector<std::string> ReadRecentFiles() {
    const TIniRead read = IniFile::Read(SettingsFilePath(), MaxSettingsFileSize);
    if (read.Status != TIniReadStatus::Read) return {};
    return ReadFrom(read.File);
}

void AddRecentFile(const std::string& Path) {
    const QString settings = SettingsFilePath();
    TIniRead read = IniFile::Read(settings, MaxSettingsFileSize);
    // Written afresh, a file that is there and did not read would lose its other lines.
    if (read.Status == TIniReadStatus::Failed || read.Status == TIniReadStatus::TooLarge) return;
    std::vector<std::string> files = ReadFrom(read.File);
    // Erased before the insert, so a path opened again moves to the front instead of standing
    // twice. Paths are compared byte for byte.
    files.erase(std::remove(files.begin(), files.end(), Path), files.end());
    files.insert(files.begin(), Path);
    if (files.size() > RecentFileCount) files.resize(RecentFileCount);
    // Runs over all the places, not just the filled ones: with three paths, places 4 to 8 get an
    // empty value, which ReadFrom skips, so no older entry lingers there.
    for (int i = 1; i <= RecentFileCount; ++i) {
        const size_t at = static_cast<size_t>(i - 1);
        const QString value =
            at < files.size()
                ? QString::fromLatin1(
                      QByteArray::fromStdString(files[at]).toPercentEncoding(KeptAsIs))
                : QString();
        read.File.SetValue(RecentFilesSection, RecentFileKey.arg(i), value);
    }
    QDir().mkpath(QFileInfo(settings).absolutePath());
    QString reason;
    if (!read.File.Write(settings, reason)) LogFileFailure(settings, reason);
}
