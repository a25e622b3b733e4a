/*
 * Carries the document options and the frame window's place between memory and the settings file.
 * A table ties each option to its section, key and member, and both directions walk it, choosing
 * the conversion by the member's type. Reading falls back to defaults and reports at most a
 * refusal, while both writers share one routine that loads the file, changes values in it and
 * writes it back, throwing on failure. The path is worked out anew for each read or write, unless
 * a test has set one.
 */
#include "settings/SettingsFile.h"
#include "settings/FileError.h"
#include "settings/IniFile.h"
#include "settings/SettingsTexts.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <algorithm>
#include <type_traits>
#include <variant>

namespace {

// Returns a reference so that the setter at the end can assign through it. An empty path means
// that no test has taken over.
QString& PathForTests() {
    static QString path;
    return path;
}

} // namespace

namespace {

// One option the file keeps: its section and key, the member of the options, and for numbers
// the range the options dialog offers, which a value read is brought into (a huge track count
// costs a new document minutes and gigabytes, a buffer count the output refuses makes every
// Play fail). A missing key or a value that is not a number leaves the option's default.
struct TSettingRow {
    // Refers to the section's text without owning it, so a row needs a string that outlives it,
    // never a temporary.
    const QString& Section;
    QString Key;
    std::variant<int32_t DocumentSettings::*, uint16_t DocumentSettings::*,
                 bool DocumentSettings::*, Extended DocumentSettings::*,
                 TTimeFormat DocumentSettings::*, std::string DocumentSettings::*>
        Member;
    // Rows for switches and texts leave both at 0 and never look at them. A number row without its
    // range would have each value read clamped to 0.
    int32_t Low = 0;
    int32_t High = 0;
};

// In the order they are written, which is the order a new file lists them in.
const TSettingRow SettingRows[] = {
    {SettingsEditSection, QStringLiteral("トラック"), &DocumentSettings::TrackCount, MinTrackCount,
     MaxTrackCount},
    {SettingsEditSection, QStringLiteral("グリッド表示"), &DocumentSettings::ShowGrid},
    {SettingsPlaySection, QStringLiteral("イントロ"), &DocumentSettings::IntroLength,
     MinIntroLength, MaxIntroLength},
    {SettingsPlaySection, QStringLiteral("バッファサイズ"), &DocumentSettings::OutBufferSize,
     MinOutBufferSize, MaxOutBufferSize},
    {SettingsPlaySection, QStringLiteral("バッファ数"), &DocumentSettings::OutBufferCount,
     MinOutBufferCount, MaxOutBufferCount},
    {SettingsViewSection, QStringLiteral("スクロール"), &DocumentSettings::ScrollWhilePlaying},
    {SettingsViewSection, QStringLiteral("全区間ピーク"), &DocumentSettings::WholeColumnPeaks},
    {SettingsViewSection, QStringLiteral("時間表示"), &DocumentSettings::TimeFormat, 0,
     TimeFormatCount - 1},
    {SettingsViewSection, QStringLiteral("開いたとき全体表示"), &DocumentSettings::FitOnOpen},
    {SettingsPlaySection, QStringLiteral("出力デバイス"), &DocumentSettings::OutputDevice},
};

// Joins several lambdas into one callable, so that std::visit picks the branch by the type of the
// member pointer.
template <class... F> struct TOverloads : F... { using F::operator()...; };
// Lets the lambdas' types, which have no names to write out, be deduced from the braces.
template <class... F> TOverloads(F...) -> TOverloads<F...>;

void ReadRow(const IniFile& File, const TSettingRow& Row, DocumentSettings& Settings,
             const QLocale& Locale) {
    // Fallbacks come from a fresh object, not from Settings: a missing key puts the option back to
    // its default, whatever the caller had there.
    const DocumentSettings defaults;
    std::visit(
        TOverloads{
            [&](bool DocumentSettings::*Member) {
                Settings.*Member = File.ReadBool(Row.Section, Row.Key, defaults.*Member);
            },
            [&](Extended DocumentSettings::*Member) {
                // The bounds are converted because std::clamp wants one type for its three
                // arguments. A default passes through the clamp as well.
                Settings.*Member =
                    std::clamp(File.ReadFloat(Row.Section, Row.Key, defaults.*Member, Locale),
                               static_cast<Extended>(Row.Low), static_cast<Extended>(Row.High));
            },
            [&](TTimeFormat DocumentSettings::*Member) {
                // Clamped as an integer before the cast, so the enumeration stays within its
                // formats: -1 in the file gives the first, 99 the last.
                Settings.*Member = static_cast<TTimeFormat>(std::clamp(
                    File.ReadInteger(Row.Section, Row.Key, static_cast<int32_t>(defaults.*Member)),
                    Row.Low, Row.High));
            },
            [&](std::string DocumentSettings::*Member) {
                // Empty or missing: the default's.
                const QString value = File.Value(Row.Section, Row.Key).value_or(QString());
                Settings.*Member = value.isEmpty() ? defaults.*Member : value.toStdString();
            },
            [&](auto Member) {
                using T = std::remove_reference_t<decltype(Settings.*Member)>;
                // Exact overloads win over this generic one, which leaves it the int32_t and
                // uint16_t members. The clamp has to come before the narrowing: 70000 cast to
                // uint16_t first would wrap to 4464 and might pass as in range.
                Settings.*Member = static_cast<T>(std::clamp(
                    File.ReadInteger(Row.Section, Row.Key, defaults.*Member), Row.Low, Row.High));
            },
        },
        Row.Member);
}

// Values go out as they stand, without a clamp; a number out of range is brought in when ReadRow
// next meets it.
void WriteRow(IniFile& File, const TSettingRow& Row, const DocumentSettings& Settings,
              const QLocale& Locale) {
    std::visit(
        TOverloads{
            [&](bool DocumentSettings::*Member) {
                File.WriteBool(Row.Section, Row.Key, Settings.*Member);
            },
            [&](Extended DocumentSettings::*Member) {
                File.WriteFloat(Row.Section, Row.Key, static_cast<double>(Settings.*Member),
                                Locale);
            },
            [&](TTimeFormat DocumentSettings::*Member) {
                File.WriteInteger(Row.Section, Row.Key, static_cast<int32_t>(Settings.*Member));
            },
            [&](std::string DocumentSettings::*Member) {
                File.SetValue(Row.Section, Row.Key, QString::fromStdString(Settings.*Member));
            },
            [&](auto Member) { File.WriteInteger(Row.Section, Row.Key, Settings.*Member); },
        },
        Row.Member);
}

} // namespace

void ReadSettingsFrom(const IniFile& File, DocumentSettings& Settings) {
    // A default QLocale, as in WriteSettingsTo: fractions must be parsed by the same rules they
    // were written with.
    const QLocale locale;
    for (const TSettingRow& row : SettingRows)
        ReadRow(File, row, Settings, locale);
}

void WriteSettingsTo(IniFile& File, const DocumentSettings& Settings) {
    const QLocale locale;
    for (const TSettingRow& row : SettingRows)
        WriteRow(File, row, Settings, locale);
}

QString ReadSettingsFile(DocumentSettings& Settings) {
    const QString path = SettingsFilePath();
    const TIniRead read = IniFile::Read(path, MaxSettingsFileSize);
    if (read.Status == TIniReadStatus::TooLarge) return SettingsFileTooLarge.arg(path);
    // With any other status Settings is left untouched, so it holds the defaults only if the
    // caller passed a fresh object.
    if (read.Status == TIniReadStatus::Read) ReadSettingsFrom(read.File, Settings);
    return {};
}

namespace {

// Reads the file, lets Change set its values, and writes it back whole or not at all.
template <class F> void RewriteSettingsFile(F&& Change) {
    const QString path = SettingsFilePath();
    // Logs the reason and hands back the exception, leaving the throw visible at each place that
    // stops.
    const auto failure = [&path](const QString& Reason) {
        LogFileFailure(path, Reason);
        return EFileError(SettingsWriteFailed.arg(path), Reason);
    };
    TIniRead read = IniFile::Read(path, MaxSettingsFileSize);
    // Both checks stand before Change, so a refused file is neither altered nor replaced. A
    // missing one passes them and is created by Write.
    if (read.Status == TIniReadStatus::TooLarge) throw failure(SettingsFileTooLarge.arg(path));
    if (read.Status == TIniReadStatus::Failed) throw failure(read.Reason);
    Change(read.File);
    // The folder may not exist on a first run and has to be there before Write; mkpath accepts one
    // that already exists.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString reason;
    if (!read.File.Write(path, reason)) throw failure(reason);
}

} // namespace

void WriteSettingsFile(const DocumentSettings& Settings) {
    RewriteSettingsFile([&Settings](IniFile& File) { WriteSettingsTo(File, Settings); });
}

std::optional<TFramePlacement> ReadFramePlacement() {
    const TIniRead read = IniFile::Read(SettingsFilePath(), MaxSettingsFileSize);
    if (read.Status != TIniReadStatus::Read) return std::nullopt;
    const IniFile& file = read.File;
    const auto value = [&file](const QString& Key) {
        return ParseIniInteger(file.Value(SettingsFrameSection, Key).value_or(QString()));
    };
    const auto left = value(SettingsFrameLeftKey), top = value(SettingsFrameTopKey);
    const auto width = value(SettingsFrameWidthKey), height = value(SettingsFrameHeightKey);
    // The four numbers count only together. Left and top may be negative, as on a screen to the
    // left of the main one, but a width or height of 0 discards the place.
    if (!left || !top || !width || !height || *width < 1 || *height < 1) return std::nullopt;
    // A missing maximised key does not discard the place; it reads as false.
    return TFramePlacement{QRect(*left, *top, *width, *height),
                           file.ReadBool(SettingsFrameSection, SettingsFrameMaximisedKey, false)};
}

void WriteFramePlacement(const TFramePlacement& Placement) {
    RewriteSettingsFile([&Placement](IniFile& File) {
        // Stored as position and size, the form ReadFramePlacement builds its QRect from. QRect's
        // right edge would not serve as a width: at x 10 and 800 wide, right() is 809.
        const QRect& g = Placement.Geometry;
        File.WriteInteger(SettingsFrameSection, SettingsFrameLeftKey, g.x());
        File.WriteInteger(SettingsFrameSection, SettingsFrameTopKey, g.y());
        File.WriteInteger(SettingsFrameSection, SettingsFrameWidthKey, g.width());
        File.WriteInteger(SettingsFrameSection, SettingsFrameHeightKey, g.height());
        File.WriteBool(SettingsFrameSection, SettingsFrameMaximisedKey, Placement.Maximised);
    });
}

DocumentSettings SettingsForNewDocument(QString* Refusal) {
    DocumentSettings settings;
    const QString refusal = ReadSettingsFile(settings);
    // Assigned even when empty, so a message left from an earlier call is cleared.
    if (Refusal != nullptr) *Refusal = refusal;
    return settings;
}

QString ChooseSettingsFilePath(const QString& ExeFolder, const QString& ConfigFolder) {
    const QDir exeFolder(ExeFolder);
    const QFileInfo exeFolderInfo(ExeFolder);
    // A file already in the executable's folder wins even if that folder takes no new ones.
    // Without it, a read-only program folder sends the settings to ConfigFolder.
    if (exeFolder.exists(SettingsFileName) || (exeFolderInfo.isDir() && exeFolderInfo.isWritable()))
        return exeFolder.filePath(SettingsFileName);
    return QDir(ConfigFolder).filePath(SettingsFileName);
}

QString SettingsFilePath() {
    if (!PathForTests().isEmpty()) return PathForTests();
    // applicationDirPath needs the QCoreApplication object to exist, so the rule cannot be asked
    // before it is made.
    return ChooseSettingsFilePath(
        QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

void SetSettingsFilePathForTests(const QString& Path) {
    PathForTests() = Path;
}
