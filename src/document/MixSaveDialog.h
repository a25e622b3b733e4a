#pragma once
// The save dialog of a document's mix: one file type for each format the mix is saved in (WAV
// first, the default), and below the types the setting of the chosen one: FLAC's compression
// level, Vorbis's quality, Opus's and MP3's bit rate. GUI thread only.
#include "audio/SoundFileWriter.h"
#include <QFileDialog>
#include <map>
#include <string>

class QComboBox;
class QLabel;

// The type a file's name asks for by its extension (either letter case), else Otherwise.
TMixFileType MixFileTypeOfName(const std::string& Name, TMixFileType Otherwise);
// The extension of Type's files, without the dot.
QString MixFileSuffix(TMixFileType Type);
// The type's name as the file-type list shows it.
QString MixFileTypeName(TMixFileType Type);

// The choice of each type's setting stays with the dialog, which lives as long as its
// document; the file type and folder too, as the dialog keeps them.
class TMixSaveDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TMixSaveDialog(QWidget* Parent);

    // The type the file-type list has chosen.
    TMixFileType ChosenType() const;
    void ChooseType(TMixFileType Type);
    // The type a chosen file is saved as: the one its extension names, else the chosen type.
    TMixFileType TypeFor(const QString& Name) const;
    // The setting of Type: the one chosen in the dialog, or the type's default.
    int Setting(TMixFileType Type) const;
    // Opens next in Folder with BaseName and the chosen type's extension in the name box; an
    // empty Folder keeps the folder, an empty BaseName leaves the box empty.
    void Suggest(const QString& Folder, const QString& BaseName);

    QLabel* SettingLabel = nullptr;
    QComboBox* SettingBox = nullptr; // the chosen type's settings; hidden for WAV

private:
    // The setting row and the name box follow a newly chosen type.
    void TypeChosen();
    std::map<TMixFileType, int> Settings;
    TMixFileType Shown = TMixFileType::Wav;
};
