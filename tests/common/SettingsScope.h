#pragma once
// A settings file of the test's own for the scope of a test, so that the documents made
// meanwhile read and write it and leave the user's real file alone.
#include "WavFixture.h"
#include "settings/SettingsFile.h"
#include <QByteArray>
#include <QString>
#include <QStringEncoder>
#include <string>

class TSettingsScope {
public:
    explicit TSettingsScope(std::string FilePath) : Path(std::move(FilePath)) {
        SetSettingsFilePathForTests(QString::fromStdString(Path));
    }
    // "sorvane.ini" in Dir.
    explicit TSettingsScope(const testwav::TempDir& Dir)
        : TSettingsScope(Dir.Path("sorvane.ini")) {}
    ~TSettingsScope() { SetSettingsFilePathForTests({}); }
    TSettingsScope(const TSettingsScope&) = delete;
    TSettingsScope& operator=(const TSettingsScope&) = delete;

    // Replaces the file by Text in Shift_JIS, as the program writes it.
    void Write(const QString& Text) const {
        QStringEncoder sjis("Shift_JIS");
        const QByteArray bytes = sjis(Text);
        testwav::WriteFile(Path, testwav::Bytes(bytes.begin(), bytes.end()));
    }

    const std::string Path;
};
