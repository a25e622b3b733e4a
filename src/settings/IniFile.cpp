/*
 * Holds an INI file as a list of lines, each with its raw bytes beside the kind, name and value
 * decoded from them. Lookups use the decoded parts, while Bytes joins only the raw ones. An edit
 * builds new raw text for a line and parses it again, so the two halves stay in step. The typed
 * readers and writers go through Value and SetValue, with the free functions turning text into
 * numbers and back.
 */
#include "settings/IniFile.h"
#include "audio/UOnsetu.h"
#include "settings/FileError.h"
#include "settings/SettingsTexts.h"
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <limits>
#include <utility>

namespace {

constexpr const char* FileEncoding = "Shift_JIS";

QByteArray Encode(const QString& Text) {
    QStringEncoder encoder(FileEncoding);
    return encoder.encode(Text);
}

char16_t AsciiLower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// Names compare as the Windows profile functions compare them in a Japanese locale: only
// ASCII letters fold, so full-width and kana stay distinct.
bool SameName(const QString& a, const QString& b) {
    // Folding ASCII letters never changes the length, so names of different length cannot match
    // and one index serves both.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i].unicode()) != AsciiLower(b[i].unicode())) return false;
    return true;
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

std::optional<int32_t> ParseHex(QStringView Digits) {
    uint64_t value = 0;
    for (const QChar c : Digits) {
        const int digit = HexDigit(c.unicode());
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<uint64_t>(digit);
        // Checked after each digit, so value is at most 0xFFFFFFFF before the next multiplication
        // and cannot overflow 64 bits. Leading zeros are accepted in any number.
        if (value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    }
    // All 32 bits are the value, so "0xFFFFFFFF" is -1.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

} // namespace

std::optional<int32_t> ParseIniInteger(const QString& Text) {
    // At least one character must follow the prefix, so ParseHex never gets empty text, which it
    // would take for 0. "0x1F" gives 31.
    if (Text.size() > 2 && (Text.startsWith(u"0x") || Text.startsWith(u"0X")))
        return ParseHex(QStringView(Text).mid(2));
    const std::optional<int64_t> value = TryParseRecordInt(Text.toStdString());
    // The parsed value has 64 bits; 2147483648 is refused here rather than wrapped to a negative
    // number.
    if (!value || *value < std::numeric_limits<int32_t>::min() ||
        *value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(*value);
}

std::optional<Extended> ParseIniReal(const QString& Text, const QLocale& Locale) {
    QString text = Text;
    // A point already in the text stays, so under a locale with a decimal comma "0,5" and "0.5"
    // read alike.
    text.replace(Locale.decimalPoint(), QStringLiteral("."));
    return TryParseRecordReal(text.toStdString());
}

QString FormatIniReal(double Value, const QLocale& Locale) {
    return QString::fromStdString(FormatRecordReal(static_cast<Extended>(Value)))
        .replace(QStringLiteral("."), Locale.decimalPoint());
}

// Splitting the bytes before decoding is sound because a line feed byte is never the second byte
// of a Shift_JIS character. A file that ends in a line feed gets no extra empty line.
IniFile::IniFile(const QByteArray& Bytes) {
    QStringDecoder decoder(FileEncoding);
    qsizetype pos = 0;
    while (pos < Bytes.size()) {
        const qsizetype newLine = Bytes.indexOf('\n', pos);
        if (newLine < 0) {
            Lines.push_back(ParseLine(Bytes.mid(pos), {}, decoder));
            break;
        }
        qsizetype textEnd = newLine;
        // A carriage return belongs to the ending only directly before the line feed: "a=1\r\n"
        // gives three bytes of text and two of ending. Elsewhere it stays in the text.
        if (textEnd > pos && Bytes[textEnd - 1] == '\r') --textEnd;
        Lines.push_back(ParseLine(Bytes.mid(pos, textEnd - pos),
                                  Bytes.mid(textEnd, newLine + 1 - textEnd), decoder));
        pos = newLine + 1;
    }
}

TIniRead IniFile::Read(const QString& Path, qint64 MaxSize) {
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Asked only after the open failed, to tell a file that is not there from one that cannot
        // be opened.
        if (!file.exists()) return {TIniReadStatus::Missing, {}, {}};
        return {TIniReadStatus::Failed, {}, FileFailureReason(FileReadStep, file)};
    }
    if (file.size() > MaxSize) return {TIniReadStatus::TooLarge, {}, {}};
    // One byte past the limit at most: a file that grows meanwhile, or a device without a
    // size, is not read whole either.
    const QByteArray bytes = file.read(MaxSize + 1);
    // A failed read can return few bytes or none, so without this test it would pass for a short
    // or empty file.
    if (file.error() != QFileDevice::NoError)
        return {TIniReadStatus::Failed, {}, FileFailureReason(FileReadStep, file)};
    // Exactly MaxSize bytes are accepted; the one byte more that was asked for shows that the file
    // is larger.
    if (bytes.size() > MaxSize) return {TIniReadStatus::TooLarge, {}, {}};
    return {TIniReadStatus::Read, IniFile(bytes), {}};
}

bool IniFile::Write(const QString& Path, QString& Reason) const {
    QSaveFile file(Path);
    const QByteArray bytes = Bytes();
    // The order matters: commit, which puts the new file in place, runs only after all bytes were
    // taken. On an earlier failure the QSaveFile discards its temporary file when it is destroyed.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    Reason = WriteFailureReason(file);
    return false;
}

QByteArray IniFile::Bytes() const {
    QByteArray bytes;
    for (const TLine& line : Lines)
        bytes.append(line.Text).append(line.Ending);
    return bytes;
}

// '[', ']' can be the second byte of a Shift_JIS character, so lines are decoded before they
// are looked at; '=' (0x3D) never is, so its first byte is the first '=' of the text.
IniFile::TLine IniFile::ParseLine(QByteArray Text, QByteArray Ending) {
    QStringDecoder decoder(FileEncoding);
    return ParseLine(std::move(Text), std::move(Ending), decoder);
}

IniFile::TLine IniFile::ParseLine(QByteArray Text, QByteArray Ending, QStringDecoder& Decoder) {
    TLine line{std::move(Text), std::move(Ending), TLineKind::Other, {}, {}};
    // Decoded as followed by a line end: the decoder drops a character cut off at the very end
    // of its input, so a line would read otherwise once it gets an ending.
    Decoder.resetState();
    const QString text = QString(Decoder.decode(line.Text + '\n')).trimmed();
    if (text.startsWith(u'[')) {
        // Text after the first ']' is ignored, and a missing one is forgiven: "[Main] x" and
        // "[Main" are both section Main.
        const qsizetype close = text.indexOf(u']', 1);
        line.Kind = TLineKind::Section;
        line.Name = text.mid(1, close < 0 ? -1 : close - 1).trimmed();
    } else if (!text.startsWith(u';')) {
        // Only the first '=' divides: "a=b=c" is key a with value "b=c". A line without one stays
        // Other, so lookups pass over it but it is still written back.
        const qsizetype equals = text.indexOf(u'=');
        if (equals >= 0) {
            line.Kind = TLineKind::Key;
            line.Name = text.left(equals).trimmed();
            line.Value = text.mid(equals + 1).trimmed();
        }
    }
    return line;
}

qsizetype IniFile::FindSection(const QString& Section) const {
    for (size_t i = 0; i < Lines.size(); ++i)
        if (Lines[i].Kind == TLineKind::Section && SameName(Lines[i].Name, Section))
            return static_cast<qsizetype>(i);
    return -1;
}

qsizetype IniFile::SectionEnd(qsizetype Start) const {
    const auto count = static_cast<qsizetype>(Lines.size());
    qsizetype i = Start + 1;
    while (i < count && Lines[static_cast<size_t>(i)].Kind != TLineKind::Section)
        ++i;
    return i;
}

// Only the first section of that name is searched; a key that stands just in a later one of the
// same name is not found.
std::optional<QString> IniFile::Value(const QString& Section, const QString& Key) const {
    const qsizetype start = FindSection(Section);
    if (start < 0) return std::nullopt;
    const qsizetype end = SectionEnd(start);
    for (qsizetype i = start + 1; i < end; ++i) {
        const TLine& line = Lines[static_cast<size_t>(i)];
        if (line.Kind == TLineKind::Key && SameName(line.Name, Key)) return line.Value;
    }
    return std::nullopt;
}

// Finds the section and key in the same order as Value, so the line it changes is the one a later
// read returns.
void IniFile::SetValue(const QString& Section, const QString& Key, const QString& Value) {
    const QByteArray keyLine = Encode(Key) + '=' + Encode(Value);
    const qsizetype start = FindSection(Section);
    if (start < 0) {
        InsertLine(static_cast<qsizetype>(Lines.size()), '[' + Encode(Section) + ']');
        InsertLine(static_cast<qsizetype>(Lines.size()), keyLine);
        return;
    }
    // Starting from the section line puts the first key of an empty section directly below it.
    // Otherwise the new key follows the last one, ahead of comments and blank lines that close the
    // section.
    qsizetype lastKey = start;
    const qsizetype end = SectionEnd(start);
    for (qsizetype i = start + 1; i < end; ++i) {
        TLine& line = Lines[static_cast<size_t>(i)];
        if (line.Kind != TLineKind::Key) continue;
        if (SameName(line.Name, Key)) {
            if (line.Value == Value) return; // already there: keep the line as it is
            // The key as it was spelt, and whatever stood before its '='.
            const QByteArray head = line.Text.left(line.Text.indexOf('=') + 1);
            // All that followed the '=' is replaced, spaces included: "Vol = 10" set to 20 becomes
            // "Vol =20". The line keeps its own ending.
            line = ParseLine(head + Encode(Value), line.Ending);
            return;
        }
        lastKey = i;
    }
    InsertLine(lastKey + 1, keyLine);
}

// At may equal the number of lines, which appends.
void IniFile::InsertLine(qsizetype At, QByteArray Text) {
    const QByteArray ending = NewLineEnding();
    // Without this the two lines would run together in the file, "a=1" and "b=2" becoming
    // "a=1b=2".
    if (At > 0 && Lines[static_cast<size_t>(At - 1)].Ending.isEmpty())
        Lines[static_cast<size_t>(At - 1)].Ending = ending;
    Lines.insert(Lines.begin() + At, ParseLine(std::move(Text), ending));
}

// New lines end like the file's lines; a new file gets CR LF, as the Windows profile
// functions write it, so the file stays interchangeable.
QByteArray IniFile::NewLineEnding() const {
    // In a file with mixed endings the first one found decides.
    for (const TLine& line : Lines)
        if (!line.Ending.isEmpty()) return line.Ending;
    return QByteArrayLiteral("\r\n");
}

int32_t IniFile::ReadInteger(const QString& Section, const QString& Key, int32_t Default) const {
    const std::optional<QString> text = Value(Section, Key);
    if (!text) return Default;
    // Text that is not an integer, or is out of range, is treated like a missing key.
    return ParseIniInteger(*text).value_or(Default);
}

bool IniFile::ReadBool(const QString& Section, const QString& Key, bool Default) const {
    // The default passes through as 1 or 0. "2" and "-1" read as true, while a word such as "yes"
    // is no integer and gives Default.
    return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}

Extended IniFile::ReadFloat(const QString& Section, const QString& Key, Extended Default,
                            const QLocale& Locale) const {
    const std::optional<QString> text = Value(Section, Key);
    if (!text) return Default;
    return ParseIniReal(*text, Locale).value_or(Default);
}

void IniFile::WriteInteger(const QString& Section, const QString& Key, int32_t Value) {
    SetValue(Section, Key, QString::number(Value));
}

void IniFile::WriteBool(const QString& Section, const QString& Key, bool Value) {
    SetValue(Section, Key, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::WriteFloat(const QString& Section, const QString& Key, double Value,
                         const QLocale& Locale) {
    // The file does not record the locale: 0.5 written as "0,5" is turned back into a point only
    // if ReadFloat gets a locale with the same separator.
    SetValue(Section, Key, FormatIniReal(Value, Locale));
}
