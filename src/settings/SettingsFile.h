#pragma once
// The settings file "sorvane.ini": the options of a document its rows name, kept between runs, in
// Shift_JIS with Japanese sections and keys. A new document reads it and a confirmed options
// dialog writes it; no dialog or other widget takes part. GUI thread only.
#include "files/DocumentSettings.h"
#include <QRect>
#include <QString>
#include <QtGlobal>
#include <optional>

class IniFile;

// A file larger than this is refused instead of read: the program's own file is a few lines,
// and reading a huge one would hold up every new document.
constexpr qint64 MaxSettingsFileSize = qint64{4} * 1024 * 1024;

// Reads the options the file keeps into Settings, each brought into the range the options
// dialog offers. A missing or unreadable file, or a value that is not a number, leaves the
// default. Returns the message for a file refused as too large, which is then not read; an
// empty text otherwise.
QString ReadSettingsFile(DocumentSettings& Settings);

// The options the rows name, from the lines of File and into them (the others kept as they
// are), as the two functions around them read and write the file.
void ReadSettingsFrom(const IniFile& File, DocumentSettings& Settings);
void WriteSettingsTo(IniFile& File, const DocumentSettings& Settings);

// Writes the options the file keeps, creating the file, its folder and its sections when missing
// and leaving every other line of the file as it was. Throws EFileError when the file cannot be
// written, or is there but could not be read (refused as too large among them): written
// afresh it would lose its other lines. Any earlier file is then left whole.
void WriteSettingsFile(const DocumentSettings& Settings);

// Where the frame window was when the program last ended: its normal geometry (frame
// excluded) and whether it was maximised.
struct TFramePlacement {
    QRect Geometry;
    bool Maximised = false;
};
// The frame's place as the file keeps it; nothing when the file holds none (or an unusable
// one: a size below one pixel), or cannot be read.
std::optional<TFramePlacement> ReadFramePlacement();
// Writes the frame's place in its own section, leaving every other line as it was. Throws
// EFileError as WriteSettingsFile does.
void WriteFramePlacement(const TFramePlacement& Placement);

// The settings a new document starts from: the defaults with the file's values. Refusal,
// when given, receives ReadSettingsFile's message.
DocumentSettings SettingsForNewDocument(QString* Refusal = nullptr);

// Where the file is: "sorvane.ini" in the executable's folder when that folder already holds
// it or takes new files, otherwise in the user's configuration folder.
QString SettingsFilePath();
// The rule of SettingsFilePath for the given executable and configuration folders.
QString ChooseSettingsFilePath(const QString& ExeFolder, const QString& ConfigFolder);
// Makes SettingsFilePath answer Path, so that tests leave the real file alone; an empty Path
// restores the rule.
void SetSettingsFilePathForTests(const QString& Path);
