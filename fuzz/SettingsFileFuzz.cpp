// Reads each input as the settings file: its lines, the six settings as the program reads
// them, and the six written back as the options dialog writes them. What was written must
// read back as written.
#include "document/DocumentTexts.h"
#include "document/IniFile.h"
#include <QByteArray>
#include <QLocale>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

struct TIntegerKey {
    const QString& Section;
    const QString& Key;
    int32_t Written;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const IniFile read(
        QByteArray(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size)));
    const QLocale locale = QLocale::c();
    const TIntegerKey keys[] = {
        {SettingsEditSection, SettingsTracksKey, 12},
        {SettingsEditSection, SettingsShowGridKey, 1},
        {SettingsPlaySection, SettingsBufferSizeKey, 8820},
        {SettingsPlaySection, SettingsBufferCountKey, 4},
        {SettingsViewSection, SettingsScrollKey, 0},
    };
    for (const TIntegerKey& key : keys)
        read.ReadInteger(key.Section, key.Key, -1);
    read.ReadFloat(SettingsPlaySection, SettingsIntroKey, 1.5L, locale);

    IniFile written(read.Bytes());
    for (const TIntegerKey& key : keys)
        written.WriteInteger(key.Section, key.Key, key.Written);
    written.WriteFloat(SettingsPlaySection, SettingsIntroKey, 2.25, locale);
    const IniFile reread(written.Bytes());
    for (const TIntegerKey& key : keys)
        if (reread.ReadInteger(key.Section, key.Key, -1) != key.Written) {
            std::fprintf(stderr, "a written setting did not read back\n");
            std::abort();
        }
    if (reread.ReadFloat(SettingsPlaySection, SettingsIntroKey, 0, locale) != 2.25L) {
        std::fprintf(stderr, "the written intro length did not read back\n");
        std::abort();
    }
    return 0;
}
