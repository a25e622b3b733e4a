#pragma once
// An INI file in Shift_JIS, edited as its lines of bytes so that whatever we do not change
// (other keys and sections, comments, blank lines, line endings, bytes that are not valid
// Shift_JIS) is written back exactly as it was read.
//
// Lookup follows the Windows profile functions: section and key names compare without regard
// to the case of ASCII letters, a value is the text after the first '=' with the surrounding
// white space removed, and of repeated sections or keys the first one counts.
#include "audio/Extended.h"
#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringDecoder>
#include <cstdint>
#include <optional>
#include <vector>

struct TIniRead;

class IniFile {
public:
    // An empty file.
    IniFile() = default;
    explicit IniFile(const QByteArray& Bytes);

    // The file at Path, read in one pass, unless it holds more than MaxSize bytes.
    static TIniRead Read(const QString& Path, qint64 MaxSize);

    // Writes the bytes to a new file beside Path and renames it over Path, so that a failed
    // write leaves any earlier file whole. False when the file could not be written, with the
    // step that failed and the system's words in Reason.
    bool Write(const QString& Path, QString& Reason) const;

    QByteArray Bytes() const;

    // The value of Key in Section; nothing when either is missing.
    std::optional<QString> Value(const QString& Section, const QString& Key) const;

    // Replaces the value of an existing key in its line, or adds the key after the last key
    // of its section, or adds the section with the key at the end of the file.
    void SetValue(const QString& Section, const QString& Key, const QString& Value);

    // Typed values. An integer is decimal, or hexadecimal after "0x"; text that is not one
    // gives Default. A boolean is an integer, non-zero being true. A real uses the locale's
    // decimal separator (or "."); empty text or text that is not a number gives Default.
    int32_t ReadInteger(const QString& Section, const QString& Key, int32_t Default) const;
    bool ReadBool(const QString& Section, const QString& Key, bool Default) const;
    Extended ReadFloat(const QString& Section, const QString& Key, Extended Default,
                       const QLocale& Locale) const;
    // Decimal; "1" or "0"; up to 15 significant digits with the locale's decimal separator.
    void WriteInteger(const QString& Section, const QString& Key, int32_t Value);
    void WriteBool(const QString& Section, const QString& Key, bool Value);
    void WriteFloat(const QString& Section, const QString& Key, double Value,
                    const QLocale& Locale);

private:
    enum class TLineKind { Other, Section, Key };
    struct TLine {
        QByteArray Text;   // without its line ending
        QByteArray Ending; // "\r\n", "\n" or empty on a last line without one
        TLineKind Kind = TLineKind::Other;
        QString Name;  // of the section or key
        QString Value; // of a key, trimmed
    };

    // Decoder: Shift_JIS, reset before each line, so no line's bytes run into the next.
    static TLine ParseLine(QByteArray Text, QByteArray Ending, QStringDecoder& Decoder);
    static TLine ParseLine(QByteArray Text, QByteArray Ending);
    // The index of the first section line named Section, or -1.
    qsizetype FindSection(const QString& Section) const;
    // The end of the section that starts at line Start: the index of the next section line,
    // or the number of lines.
    qsizetype SectionEnd(qsizetype Start) const;
    // Inserts Line before index At, ending the line before it first if it had no ending.
    void InsertLine(qsizetype At, QByteArray Text);
    QByteArray NewLineEnding() const;

    std::vector<TLine> Lines;
};

enum class TIniReadStatus { Read, Missing, Failed, TooLarge };

// What reading a file gave: its lines, or why there are none.
struct TIniRead {
    TIniReadStatus Status = TIniReadStatus::Missing;
    IniFile File;   // empty unless Read
    QString Reason; // of Failed: the step and the system's words
};

// Integers of the file: decimal with an optional sign, or "0x"/"0X" and up to 32 bits of
// hexadecimal digits (taken as a signed value); nothing for any other text.
std::optional<int32_t> ParseIniInteger(const QString& Text);
// Reals of the file with the locale's decimal separator or "."; nothing for other text.
std::optional<Extended> ParseIniReal(const QString& Text, const QLocale& Locale);
// Shortest form with up to 15 significant digits, the locale's decimal separator.
QString FormatIniReal(double Value, const QLocale& Locale);
