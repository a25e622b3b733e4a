#pragma once
// The options dialog. GUI thread only.
#include "files/DocumentSettings.h"
#include <QDialog>
#include <QSpinBox>
#include <QString>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class TOutputTest;
class TWaveOutDevice;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

// A spin box whose text reads as a whole number held within the range, and any other text as
// the minimum, also when it is read before the box has been left (OK pressed with Enter).
class TSpinEdit : public QSpinBox {
public:
    TSpinEdit(QWidget* Parent, int Minimum, int Maximum);
    int Value() const;
    // Leaving the box with text that is not a number shows the minimum, not the last value.
    void fixup(QString& input) const override;

private:
    int ValueOf(const QString& Text) const;
};

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* Parent = nullptr);
    ~TForm3() override;

    // The dialog's copy of a document's settings, with its own format.
    DocumentSettings Settings;

    // Shows the given settings for editing; true when confirmed, the new values then in
    // Settings. Text that is not a number in a grid or scale box keeps the given value; the
    // grid interval and scale are at least 0.001, the offset within 0..interval.
    bool EditSettings(const DocumentSettings& Given);

    // The settings file's values into Settings, as ReadSettingsFile reads them; a file
    // refused as too large is named in a warning box.
    void LoadSettings();
    // Settings into the settings file, as WriteSettingsFile writes them.
    void SaveSettings();

    // The output format; each group of buttons on its own panel, exclusive within it.
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* RadioButton1 = nullptr; // 44100 Hz
    QRadioButton* RadioButton2 = nullptr; // 22050 Hz
    QRadioButton* RadioButton3 = nullptr; // 11025 Hz
    QRadioButton* RadioButton4 = nullptr; // stereo
    QRadioButton* RadioButton5 = nullptr; // mono
    QRadioButton* RadioButton6 = nullptr; // 16 bits
    QRadioButton* RadioButton7 = nullptr; // 8 bits
    // Beside them, in the same groups: the rates and widths that today's recorders write.
    QRadioButton* RadioButton8 = nullptr;  // 48000 Hz
    QRadioButton* RadioButton9 = nullptr;  // 96000 Hz
    QRadioButton* RadioButton10 = nullptr; // 24 bits
    QRadioButton* RadioButton11 = nullptr; // 32-bit float
    // Editing: the track count and, inside, the grid.
    QGroupBox* GroupBox4 = nullptr;
    QLabel* Label7 = nullptr;
    TSpinEdit* SpinEdit1 = nullptr; // tracks, 1..255
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Edit2 = nullptr; // grid interval
    QLabel* Label2 = nullptr;
    QLineEdit* Edit1 = nullptr; // grid offset
    QCheckBox* CheckBox2 = nullptr;
    // Playback.
    QGroupBox* GroupBox5 = nullptr;
    QLabel* Label8 = nullptr;
    TSpinEdit* SpinEdit2 = nullptr; // intro seconds, 1..20
    QLabel* Label10 = nullptr;
    TSpinEdit* SpinEdit3 = nullptr; // buffer bytes, 500..44100
    QLabel* Label11 = nullptr;
    TSpinEdit* SpinEdit4 = nullptr; // buffers, 0..128
    // Display.
    QGroupBox* GroupBox3 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* Edit3 = nullptr; // seconds per pixel
    QLabel* Label6 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox3 = nullptr; // peaks over whole columns
    QCheckBox* CheckBox4 = nullptr; // the whole document when a file opens
    QComboBox* ComboBox1 = nullptr; // the time format, in TTimeFormat's order
    // The sound device: ALSA's outputs to choose from, or a name typed, and a short tone to
    // try it with.
    QGroupBox* GroupBox6 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // OK
    QPushButton* BitBtn2 = nullptr; // Cancel

    // The device name as the box holds it: a listed device's name, or the text typed.
    std::string DeviceName() const;
    // The test button's work: the tone on the device the box names.
    void Button1Click();
    // The test tone's device; empty: the sound card, by the name chosen. For tests.
    std::function<std::unique_ptr<TWaveOutDevice>()> MakeTestDevice;
    // The tone of the last test, still playing or done; null before the first.
    TOutputTest* Tone() const { return ToneTest.get(); }

private:
    void ShowSettings();
    void TakeSettings();
    std::unique_ptr<TOutputTest> ToneTest;
};
