// Reads each input as the settings file: its lines, and the options its rows name as the
// program reads them, each within its range; then other values written as the options dialog
// writes them, which must read back as written.
#include "settings/IniFile.h"
#include "settings/SettingsFile.h"
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char* What) {
    std::fprintf(stderr, "%s\n", What);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const IniFile read(
        QByteArray(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size)));
    DocumentSettings settings;
    ReadSettingsFrom(read, settings);
    if (settings.TrackCount < MinTrackCount || settings.TrackCount > MaxTrackCount ||
        settings.OutBufferSize < MinOutBufferSize || settings.OutBufferSize > MaxOutBufferSize ||
        settings.OutBufferCount < MinOutBufferCount ||
        settings.OutBufferCount > MaxOutBufferCount ||
        !(settings.IntroLength >= MinIntroLength && settings.IntroLength <= MaxIntroLength))
        Fail("a setting read outside its range");

    DocumentSettings chosen;
    chosen.TrackCount = 12;
    chosen.ShowGrid = !settings.ShowGrid;
    chosen.IntroLength = 2.25L;
    chosen.OutBufferSize = 8820;
    chosen.OutBufferCount = 4;
    chosen.ScrollWhilePlaying = !settings.ScrollWhilePlaying;
    chosen.WholeColumnPeaks = !settings.WholeColumnPeaks;
    IniFile written(read.Bytes());
    WriteSettingsTo(written, chosen);
    DocumentSettings back;
    ReadSettingsFrom(IniFile(written.Bytes()), back);
    if (back.TrackCount != chosen.TrackCount || back.ShowGrid != chosen.ShowGrid ||
        back.IntroLength != chosen.IntroLength || back.OutBufferSize != chosen.OutBufferSize ||
        back.OutBufferCount != chosen.OutBufferCount ||
        back.ScrollWhilePlaying != chosen.ScrollWhilePlaying ||
        back.WholeColumnPeaks != chosen.WholeColumnPeaks)
        Fail("a written setting did not read back");
    return 0;
}
