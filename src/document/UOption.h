#pragma once
// The options dialog and the settings file it reads and writes. The dialog's window is not
// built yet: for now the class holds the settings record and its file operations.
#include "document/DocumentSettings.h"
#include <QDialog>
#include <QString>

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* Parent = nullptr);

    // The dialog's copy of a document's settings, with its own format.
    DocumentSettings Settings;

    // Shows the given settings for editing; true when confirmed, the new values then in
    // Settings.
    bool EditSettings(const DocumentSettings& Given);

    // Reads the six settings of the file into Settings; a missing or unreadable file, or a
    // value that is not a number, leaves the defaults. Values are taken without range checks.
    void LoadSettings();
    // Writes the six settings, creating the file and its sections when missing and leaving
    // every other line of the file as it was. Throws std::runtime_error when the file cannot
    // be written; any earlier file is then left whole.
    void SaveSettings();
};

// The settings a new document starts from: the defaults with the file's six values, the
// buffer size brought into MinOutBufferSize..MaxOutBufferSize. GUI thread only.
DocumentSettings SettingsForNewDocument();

// The settings file: "sorvane.ini" in the executable's folder when that folder already holds
// it or takes new files, otherwise in the user's configuration folder. GUI thread only.
QString SettingsFilePath();
// The rule of SettingsFilePath for the given executable and configuration folders.
QString ChooseSettingsFilePath(const QString& ExeFolder, const QString& ConfigFolder);
// Makes SettingsFilePath answer Path, so that tests leave the real file alone; an empty Path
// restores the rule.
void SetSettingsFilePathForTests(const QString& Path);
