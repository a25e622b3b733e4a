/*
 * Turns names between Qt's text and the bytes the system knows. Text from a dialog is matched
 * against the disk, folder by folder if need be, while a URL's bytes are taken straight from its
 * percent-encoding. Failure throws nothing here: callers get the plain encoding, the unchanged
 * name or an empty string.
 */
#include "app/NativeFileNames.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>

namespace {

// lstat does not follow links, so a dangling symbolic link counts as existing.
bool Exists(const std::string& Path) {
    struct stat st {};
    return ::lstat(Path.c_str(), &st) == 0;
}

std::string Encoded(const QString& Text) {
    return QFile::encodeName(Text).toStdString();
}

// The one entry of Folder that Qt shows as Part; empty when none or several are.
std::string EntryShownAs(const std::string& Folder, const QString& Part) {
    DIR* dir = ::opendir(Folder.empty() ? "." : Folder.c_str());
    if (dir == nullptr) return {};
    std::string found;
    int matches = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (QFile::decodeName(entry->d_name) == Part) {
            found = entry->d_name;
            ++matches;
        }
    }
    ::closedir(dir);
    // Two entries with different odd bytes can decode to the same text; guessing between them
    // could open the wrong file, so neither is returned.
    return matches == 1 ? found : std::string();
}

} // namespace

std::string NativeFileName(const QString& Name) {
    const std::string plain = Encoded(Name);
    if (Exists(plain) || !Name.contains(QChar::ReplacementCharacter)) return plain;
    std::string path;
    const QStringList parts = Name.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (i > 0) path += '/';
        if (part.isEmpty()) continue; // the root, or a doubled slash
        // Empty only for a relative name's first part, which is then sought in the working folder.
        // For "/x" the first part is empty and skipped, so x is sought in "/".
        const std::string folder = i == 0 ? std::string() : path;
        std::string piece = Encoded(part);
        if (!Exists(path + piece)) piece = EntryShownAs(folder, part);
        if (piece.empty()) return plain;
        path += piece;
    }
    return path;
}

std::string AbsoluteNativeFileName(const std::string& Name) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(Name, error);
    return error ? Name : absolute.lexically_normal().string();
}

QString DisplayFileName(const std::string& Name) {
    return QFile::decodeName(QByteArray::fromStdString(Name));
}

std::string NativeFileNameOf(const QUrl& Url) {
    if (!Url.isLocalFile()) return {};
    // The fully encoded path is plain ASCII, so toLatin1 loses nothing and %FF becomes the single
    // byte 0xFF.
    const QByteArray path =
        QByteArray::fromPercentEncoding(Url.path(QUrl::FullyEncoded).toLatin1());
    // What Qt puts before the path (a share's host) is text it keeps whole.
    const QString local = Url.toLocalFile();
    const QString shownPath = Url.path(QUrl::FullyDecoded);
    const QString before =
        local.endsWith(shownPath) ? local.left(local.size() - shownPath.size()) : QString();
    return Encoded(before) + path.toStdString();
}
