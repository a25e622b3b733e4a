/*
 * Owns the process's source registry and peak summaries, keeps each clip's span inside its source,
 * and turns clips into comma-separated records and back. A clip only points at a source; the
 * registry owns it and shares it among clips of the same file. Reading a record looks its file up
 * through SourceList, so CreateClipUnit has to run first, and no clip may use its source after
 * FreeClipUnit.
 */
#include "audio/UOnsetu.h"
#include "audio/Errors.h"
#include "audio/PeakSummary.h"
#include <memory>
#include <sys/stat.h>

TSourceList* SourceList = nullptr;

namespace {
std::unique_ptr<TSourceList> OwnedSourceList;
std::unique_ptr<TPeakSummaries> OwnedPeakSummaries;

bool FileExists(const std::string& Name) {
    struct stat st {};
    return stat(Name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// A file name with a comma is written in double quotes with inner quotes doubled; every
// other name is written as it is. Only a quoted field whose text holds a comma is read as
// quoted, so a comma-free name that happens to start with a quote still reads back as is.
std::string EncodeFileName(const std::string& Name) {
    if (Name.find(',') == std::string::npos) return Name;
    std::string out = "\"";
    for (char c : Name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Reads "a,b",0, as the name a,b and leaves 0, in Text. On false both strings are untouched, so
// that CutRecordFileName can read the same text again as a plain field.
bool CutQuotedFileName(std::string& Text, std::string& Name) {
    size_t i = 0;
    // The cast keeps bytes above 127, as in UTF-8 names, from being negative and passing for
    // blanks.
    while (i < Text.size() && static_cast<unsigned char>(Text[i]) <= 32)
        ++i;
    if (i >= Text.size() || Text[i] != '"') return false;
    std::string decoded;
    // Ends on the closing quote, or at the text's end if there is none, which is refused below.
    for (++i; i < Text.size(); ++i) {
        if (Text[i] != '"') {
            decoded += Text[i];
        } else if (i + 1 < Text.size() && Text[i + 1] == '"') {
            decoded += '"';
            ++i;
        } else {
            break;
        }
    }
    if (i >= Text.size() || decoded.find(',') == std::string::npos) return false;
    size_t j = i + 1;
    while (j < Text.size() && static_cast<unsigned char>(Text[j]) <= 32)
        ++j;
    if (j >= Text.size() || Text[j] != ',') return false;
    Name = decoded;
    Text.erase(0, j + 1);
    return true;
}
} // namespace

void CreateClipUnit() {
    OwnedSourceList = std::make_unique<TSourceList>();
    SourceList = OwnedSourceList.get();
    OwnedPeakSummaries = std::make_unique<TPeakSummaries>();
    PeakSummaries = OwnedPeakSummaries.get();
}

void FreeClipUnit() {
    PeakSummaries = nullptr;
    OwnedPeakSummaries.reset(); // stops a summary being built: it reads a file of its own
    OwnedSourceList.reset();    // frees the sources first to last
    SourceList = nullptr;
}

TWavStream* FindOrOpenSource(const std::string& FileName) {
    if (TWavStream* found = SourceList->Find(FileName)) return found;
    auto source = std::make_unique<TWavStream>();
    source->Open(FileName);
    // Appended only after Open has returned: if that throws, the registry is unchanged.
    return SourceList->Append(std::move(source));
}

std::string RecordFileName(const std::string& Name) {
    return EncodeFileName(Name);
}

void CutRecordFileName(std::string& Record, std::string& Name) {
    if (!CutQuotedFileName(Record, Name)) CutToken(Record, Name);
}

TOnsetu::TOnsetu() {
    PeakFmt.SetChannels(1);
    PeakFmt.SetSamplesPerSec(11025);
    PeakFmt.SetBitsPerSample(8);
}

// A new source also resets the span to all of it, so a wanted span must be set afterwards.
void TOnsetu::SetSource(TWavStream* NewSource) {
    Source = NewSource;
    if (Source) {
        SetSpan(0, QuantizeSec(Source->Length));
    } else {
        SetStart(0);
        SetLength(0);
    }
}

// Length is kept and Start gives way: in a 10 s source with a Length of 4, asking for 8 gives 6.
void TOnsetu::SetStart(Extended x) {
    if (!Source) {
        Start = 0;
    } else if (x < 0) {
        Start = 0;
    } else if (x + Length <= Source->Length) {
        Start = x;
    } else {
        Start = Source->Length - Length;
    }
}

// Here Start is kept and Length gives way: from 6 in a 10 s source, asking for 8 gives 4. Silence
// has no end to keep to.
void TOnsetu::SetLength(Extended x) {
    if (!Source) {
        Length = x;
    } else if (x < 0) {
        Length = 0;
    } else if (Start + x <= Source->Length) {
        Length = x;
    } else {
        Length = Source->Length - Start;
    }
}

// Sets both ends without the old ones limiting the new: with all of a 10 s source selected,
// SetStart(4) alone would give 0. A span of 5 s from 8 is cut to 2 s.
void TOnsetu::SetSpan(Extended s, Extended l) {
    if (!Source) {
        Start = 0;
        Length = l < 0 ? 0 : l;
        return;
    }
    const Extended total = Source->Length;
    if (s < 0) s = 0;
    if (s > total) s = total;
    if (l < 0) l = 0;
    if (s + l > total) l = total - s;
    Start = s;
    Length = l;
}

// Values are copied unchecked, since Other's span goes with the same source. PeakFmt is left as it
// is.
void TOnsetu::Assign(const TOnsetu* Other) {
    if (!Other) return;
    Source = Other->Source;
    Start = Other->Start;
    Length = Other->Length;
    VolumeStart = Other->VolumeStart;
    VolumeEnd = Other->VolumeEnd;
    BalanceStart = Other->BalanceStart;
    BalanceEnd = Other->BalanceEnd;
    SecPerPixel = Other->SecPerPixel;
    WholeColumnPeaks = Other->WholeColumnPeaks;
}

void TOnsetu::ToText(std::string& Text) const {
    Text = Source ? EncodeFileName(Source->FileName) : std::string("Nil");
    Text += ',';
    Text += FormatRecordReal(Start) + ',';
    Text += FormatRecordReal(Length) + ',';
    Text += std::to_string(VolumeStart) + ',';
    Text += std::to_string(VolumeEnd) + ',';
    // Balance is stored shifted to 0 to 255, so -128 is written as 0 and the centre as 128.
    Text += std::to_string(BalanceStart + 128) + ',';
    Text += std::to_string(BalanceEnd + 128) + ',';
}

void TOnsetu::FromText(const std::string& Record) {
    std::string rest = Record;
    std::string f[7];
    CutRecordFileName(rest, f[0]);
    for (int i = 1; i < 7; ++i)
        CutToken(rest, f[i]);
    // A record with an empty or absent field leaves the clip as it was.
    for (const auto& field : f)
        if (field.empty()) return;

    SetSource(nullptr);
    // If the file is not there, the clip becomes silence of the recorded length, and SetSpan puts
    // its Start at 0.
    if (f[0] != "Nil" && FileExists(f[0])) SetSource(FindOrOpenSource(f[0]));
    const Extended s = ParseRecordReal(f[1]);
    const Extended l = ParseRecordReal(f[2]);
    SetSpan(s, l);
    VolumeStart = static_cast<uint8_t>(ParseRecordInt(f[3]));
    VolumeEnd = static_cast<uint8_t>(ParseRecordInt(f[4]));
    // Undoes the shift: 0 gives -128, which passes through the byte 128 back to -128, and 255
    // gives 127.
    BalanceStart = static_cast<int8_t>(static_cast<uint8_t>(ParseRecordInt(f[5]) - 128));
    BalanceEnd = static_cast<int8_t>(static_cast<uint8_t>(ParseRecordInt(f[6]) - 128));
}
