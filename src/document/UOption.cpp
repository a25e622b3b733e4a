/*
 * Runs the options dialog and keeps the settings it edits in Settings. EditSettings copies the
 * given values in, ShowSettings spreads them over the controls, and only when the dialog is
 * accepted does TakeSettings read the controls back, bringing numbers into range on the way.
 * Values for which there is no radio button leave their group unchecked and survive unchanged.
 * DeviceName serves both the test tone and TakeSettings, so the tone is played on the device that
 * would be stored. LoadSettings and SaveSettings move the same Settings from and to the settings
 * file, separately from the dialog.
 */
#include "document/UOption.h"
#include "document/DialogParts.h"
#include "document/DocumentTexts.h"
#include "document/ErrorBarrier.h"
#include "document/MessageBoxes.h"
#include "document/OutputTest.h"
#include "document/WindowPlacement.h"
#include "output/AlsaDevices.h"
#include "settings/SettingsFile.h"
#include "view/NumberFormat.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <array>
#include <initializer_list>
#include <limits>

namespace {

// Wider than the three groups need by a column of the format group, for the rates and widths
// beyond 44,100 Hz and 16 bits.
constexpr int FormatColumn = 96;
// Taller than the first layout's 257 by the display group's two new rows and the output group.
constexpr QSize ClientSize(406 + FormatColumn, 349);
constexpr int ShownDigits = 15;
// Grid intervals and scales below this would draw a line or a pixel per sample and less.
constexpr Extended LeastStep = 0.001L;
constexpr int RadioWidth = 97;
constexpr int RadioHeight = 18;
constexpr int RadioStep = 20;

// A panel of its own for one exclusive group of radio buttons, one under the other, Rows to a
// column.
template <size_t N>
std::array<QRadioButton*, N> MakeRadioPanel(QWidget* Parent, QPoint At,
                                            const std::array<QString, N>& Captions,
                                            size_t Rows = N) {
    // Qt makes auto-exclusive buttons exclude each other among siblings of one parent. Without a
    // panel for each set, choosing a rate would uncheck the channel and width buttons in the same
    // group box.
    auto* panel = new QWidget(Parent);
    // Rounds up, so a part-filled column counts: 5 buttons at 3 to a column give (5 + 3 - 1) / 3 =
    // 2 columns.
    const auto columns = static_cast<int>((N + Rows - 1) / Rows);
    panel->setGeometry(At.x(), At.y(), (columns - 1) * FormatColumn + RadioWidth,
                       static_cast<int>(Rows) * RadioStep);
    std::array<QRadioButton*, N> buttons{};
    for (size_t i = 0; i < N; ++i) {
        buttons[i] = new QRadioButton(Captions[i], panel);
        // Fills column by column: with 3 rows, button 4 lands in column 1, row 1, at x 96 and y
        // 20.
        buttons[i]->setGeometry(static_cast<int>(i / Rows) * FormatColumn,
                                static_cast<int>(i % Rows) * RadioStep, RadioWidth, RadioHeight);
    }
    return buttons;
}

// Sets Checked alone in its group, or no button at all when Checked is none of them.
void CheckOnly(std::initializer_list<QRadioButton*> Group, const QRadioButton* Checked) {
    // Exclusivity is switched back on for each button after its change, so that the user's later
    // clicks still uncheck the others.
    for (QRadioButton* button : Group) {
        // An exclusive button cannot be unchecked directly.
        button->setAutoExclusive(false);
        button->setChecked(button == Checked);
        button->setAutoExclusive(true);
    }
}

QCheckBox* MakeCheckBox(QWidget* Parent, const QString& Caption, QRect Geometry,
                        const QString& Hint) {
    auto* box = new QCheckBox(Caption, Parent);
    box->setGeometry(Geometry);
    box->setToolTip(Hint);
    return box;
}

TSpinEdit* MakeSpinEdit(QWidget* Parent, int Minimum, int Maximum, QRect Geometry,
                        const QString& Hint) {
    auto* spin = new TSpinEdit(Parent, Minimum, Maximum);
    spin->setGeometry(Geometry);
    spin->setToolTip(Hint);
    return spin;
}

int Saturated(int64_t Value) {
    // Clamping in 64 bits before the cast keeps the sign: 3,000,000,000 becomes 2,147,483,647,
    // which a spin box then lowers to its maximum, where a wrapped negative number would end at
    // the minimum.
    return static_cast<int>(std::clamp<int64_t>(Value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

// The box's number, or Given when its text is not one; at least Least.
Extended ReadAtLeast(const QLineEdit& Edit, Extended Given, Extended Least) {
    Extended value = Given;
    ParseNumber(Edit.text(), value);
    // The comparison is false for a NaN, so that becomes Least as well. With a Least of 0.001, an
    // entry of 0.0004 yields 0.001.
    return value >= Least ? value : Least;
}

} // namespace

TSpinEdit::TSpinEdit(QWidget* Parent, int Minimum, int Maximum) : QSpinBox(Parent) {
    setRange(Minimum, Maximum);
}

// Turns whatever text is in the box into a number within the range. With a range of 1 to 10, " 50
// " gives 10 and "abc" gives 1; empty text, or a number too large for an int, counts as unreadable
// and gives the minimum too.
int TSpinEdit::ValueOf(const QString& Text) const {
    bool ok = false;
    const int value = locale().toInt(Text.trimmed(), &ok);
    return ok ? std::clamp(value, minimum(), maximum()) : minimum();
}

// Works from the text on display, so the result does not depend on whether the box has already
// committed what was typed.
int TSpinEdit::Value() const {
    return ValueOf(cleanText());
}

// Qt calls this when editing ends on text it does not accept. Going through ValueOf makes the box
// show the same number that Value would have returned for that text.
void TSpinEdit::fixup(QString& input) const {
    input = locale().toString(ValueOf(input));
}

TForm3::TForm3(QWidget* Parent) : QDialog(Parent) {
    SetUpFixedDialog(*this, OptionsDialogCaption, ClientSize);

    GroupBox1 = MakeGroupBox(this, FormatGroupCaption, {8, 8, 113 + FormatColumn, 178});
    // The position in each caption list decides which member gets the button, so the lists and the
    // index assignments after them must change together. Here the first three rates fill the left
    // column, and 48000 and 96000 the right one.
    const auto rates = MakeRadioPanel<5>(
        GroupBox1, {8, 20},
        {Rate44100Caption, Rate22050Caption, Rate11025Caption, Rate48000Caption, Rate96000Caption},
        3);
    RadioButton1 = rates[0];
    RadioButton2 = rates[1];
    RadioButton3 = rates[2];
    RadioButton8 = rates[3];
    RadioButton9 = rates[4];
    const auto channels = MakeRadioPanel<2>(GroupBox1, {8, 88}, {StereoText, MonoText});
    RadioButton4 = channels[0];
    RadioButton5 = channels[1];
    const auto bits = MakeRadioPanel<4>(
        GroupBox1, {8, 134}, {Bits16Caption, Bits8Caption, Bits24Caption, Float32Caption}, 2);
    RadioButton6 = bits[0];
    RadioButton7 = bits[1];
    RadioButton10 = bits[2];
    RadioButton11 = bits[3];

    // The other groups stand where they did, moved right by the format group's new column.
    GroupBox4 = MakeGroupBox(this, EditGroupCaption, {128 + FormatColumn, 8, 129, 178});
    Label7 = MakeLabel(GroupBox4, TrackCountCaption, {8, 23});
    SpinEdit1 =
        MakeSpinEdit(GroupBox4, MinTrackCount, MaxTrackCount, {68, 19, 53, 22}, TrackCountHint);
    GroupBox2 = MakeGroupBox(GroupBox4, GridGroupCaption, {8, 50, 113, 110});
    Label4 = MakeLabel(GroupBox2, GridIntervalCaption, {8, 24});
    Edit2 = MakeEdit(GroupBox2, {46, 20, 44, 21}, GridIntervalHint);
    MakeLabel(GroupBox2, SecondsUnit, {94, 24});
    Label2 = MakeLabel(GroupBox2, GridOffsetCaption, {8, 52});
    Edit1 = MakeEdit(GroupBox2, {46, 48, 44, 21}, GridOffsetHint);
    MakeLabel(GroupBox2, SecondsUnit, {94, 52});
    CheckBox2 = MakeCheckBox(GroupBox2, ShowGridCaption, {8, 80, 100, 18}, GridOffsetHint);

    GroupBox5 = MakeGroupBox(this, PlayGroupCaption, {264 + FormatColumn, 8, 134, 178});
    Label8 = MakeLabel(GroupBox5, IntroCaption, {8, 23});
    SpinEdit2 =
        MakeSpinEdit(GroupBox5, MinIntroLength, MaxIntroLength, {60, 19, 45, 22}, IntroHint);
    MakeLabel(GroupBox5, SecondsUnit, {110, 23});
    Label10 = MakeLabel(GroupBox5, BufferSizeCaption, {8, 52});
    SpinEdit3 =
        MakeSpinEdit(GroupBox5, MinOutBufferSize, MaxOutBufferSize, {8, 68, 80, 22}, BufferHint);
    MakeLabel(GroupBox5, ByteUnit, {94, 72});
    Label11 = MakeLabel(GroupBox5, BufferCountCaption, {8, 100});
    SpinEdit4 =
        MakeSpinEdit(GroupBox5, MinOutBufferCount, MaxOutBufferCount, {8, 116, 80, 22}, BufferHint);

    GroupBox3 = MakeGroupBox(this, ViewGroupCaption, {8, 190, 249, 125});
    Label5 = MakeLabel(GroupBox3, ScaleCaption, {8, 21});
    Edit3 = MakeEdit(GroupBox3, {60, 17, 70, 21}, ScaleHint);
    Label6 = MakeLabel(GroupBox3, ScaleUnitCaption, {136, 21});
    CheckBox1 = MakeCheckBox(GroupBox3, ScrollCaption, {8, 40, 200, 17}, ScrollHint);
    CheckBox3 = MakeCheckBox(GroupBox3, PeaksCaption, {8, 59, 235, 17}, PeaksHint);
    CheckBox4 = MakeCheckBox(GroupBox3, FitOnOpenCaption, {8, 78, 235, 17}, FitOnOpenHint);
    MakeLabel(GroupBox3, TimeFormatCaption, {8, 101});
    ComboBox1 = new QComboBox(GroupBox3);
    ComboBox1->setGeometry(80, 97, 160, 22);
    ComboBox1->setToolTip(TimeFormatHint);
    for (const QString& name : TimeFormatNames)
        ComboBox1->addItem(name);

    GroupBox6 = MakeGroupBox(this, OutputGroupCaption, {264, 190, 230, 81});
    ComboBox2 = new QComboBox(GroupBox6);
    ComboBox2->setGeometry(8, 20, 214, 22);
    // Editable so that a device missing from the list can still be typed in; NoInsert keeps Enter
    // from adding such text as a list item.
    ComboBox2->setEditable(true);
    ComboBox2->setInsertPolicy(QComboBox::NoInsert);
    ComboBox2->setToolTip(OutputDeviceHint);
    for (const TOutputDevice& device : ListOutputDevices()) {
        const QString name = QString::fromStdString(device.Name);
        // The item shows name and description, while its data holds the bare name, which is what
        // DeviceName and the activated handler use.
        ComboBox2->addItem(
            device.Description.empty()
                ? name
                : OutputDeviceItem.arg(name, QString::fromStdString(device.Description)),
            name);
    }
    // A device chosen from the list stands in the box by its name.
    connect(ComboBox2, &QComboBox::activated, this,
            [this](int Index) { ComboBox2->setEditText(ComboBox2->itemData(Index).toString()); });
    Button1 = new QPushButton(OutputTestCaption, GroupBox6);
    Button1->setGeometry(8, 48, 75, 25);
    Button1->setToolTip(OutputTestHint);
    connect(Button1, &QPushButton::clicked, this, SlotShowingErrors([this] { Button1Click(); }));

    BitBtn1 = MakeOkButton(*this, {264 + FormatColumn, 316, 64, 25});
    BitBtn2 = MakeCancelButton(*this, {334 + FormatColumn, 316, 64, 25});

    CentreOnScreen(*this);
}

TForm3::~TForm3() = default;

std::string TForm3::DeviceName() const {
    const QString text = ComboBox2->currentText().trimmed();
    // A listed device's whole line names it too.
    const int listed = ComboBox2->findText(text);
    // Text that matches no list line is taken as a device name itself. If nothing but blanks is
    // left, the default device of a fresh DocumentSettings stands in, so the result is not empty
    // unless that default is.
    const QString name = listed >= 0 ? ComboBox2->itemData(listed).toString() : text;
    return name.isEmpty() ? DocumentSettings{}.OutputDevice : name.toStdString();
}

void TForm3::Button1Click() {
    // The tester is made at the first press and kept for later ones. An unset MakeTestDevice hands
    // it a null device.
    if (!ToneTest)
        ToneTest = std::make_unique<TOutputTest>(MakeTestDevice ? MakeTestDevice() : nullptr);
    ToneTest->Play(DeviceName());
}

// Settings is overwritten with Given even if the user cancels; in that case it still equals Given
// and the result is false.
bool TForm3::EditSettings(const DocumentSettings& Given) {
    Settings = Given;
    ShowSettings();
    if (exec() != QDialog::Accepted) return false;
    TakeSettings();
    return true;
}

// Must run before TakeSettings, which reads every control back whether or not the user touched it.
// A rate such as 32000 checks no button, and TakeSettings then leaves it alone.
void TForm3::ShowSettings() {
    const TWavFmt& format = Settings.OutputFormat;
    const uint32_t rate = format.nSamplesPerSec();
    CheckOnly({RadioButton1, RadioButton2, RadioButton3, RadioButton8, RadioButton9},
              rate == 44100   ? RadioButton1
              : rate == 22050 ? RadioButton2
              : rate == 11025 ? RadioButton3
              : rate == 48000 ? RadioButton8
              : rate == 96000 ? RadioButton9
                              : nullptr);
    const uint16_t channels = format.nChannels();
    CheckOnly({RadioButton4, RadioButton5}, channels == 2   ? RadioButton4
                                            : channels == 1 ? RadioButton5
                                                            : nullptr);
    const uint16_t bits = format.wBitsPerSample();
    const bool isFloat = format.IsFloat();
    // The encoding is tested before the width, so 32-bit integers check no button rather than the
    // float one.
    CheckOnly({RadioButton6, RadioButton7, RadioButton10, RadioButton11},
              isFloat      ? (bits == 32 ? RadioButton11 : nullptr)
              : bits == 16 ? RadioButton6
              : bits == 8  ? RadioButton7
              : bits == 24 ? RadioButton10
                           : nullptr);

    Edit2->setText(FormatGeneral(Settings.GridInterval, ShownDigits));
    Edit1->setText(FormatGeneral(Settings.GridOffset, ShownDigits));
    Edit3->setText(FormatGeneral(Settings.SecPerPixel, ShownDigits));

    // The spin boxes bring the values into their ranges; the intro is rounded half up.
    SpinEdit1->setValue(Settings.TrackCount);
    // An intro of 2.5 gives 3.0 and shows 3, while 2.4 gives 2.9 and shows 2. Accepting the dialog
    // stores that whole number.
    SpinEdit2->setValue(Saturated(Trunc(Settings.IntroLength + 0.5L)));
    CheckBox1->setChecked(Settings.ScrollWhilePlaying);
    CheckBox2->setChecked(Settings.ShowGrid);
    CheckBox3->setChecked(Settings.WholeColumnPeaks);
    CheckBox4->setChecked(Settings.FitOnOpen);
    ComboBox1->setCurrentIndex(
        std::clamp(static_cast<int>(Settings.TimeFormat), 0, TimeFormatCount - 1));
    // Only the edit text is set, not the selected index, which suffices because DeviceName goes by
    // the text. A stored device that is not in the list thus still appears.
    ComboBox2->setEditText(QString::fromStdString(Settings.OutputDevice));
    SpinEdit3->setValue(Settings.OutBufferSize);
    SpinEdit4->setValue(Settings.OutBufferCount);
}

void TForm3::TakeSettings() {
    // A group with no button set leaves its part of the format as it was.
    TWavFmt& format = Settings.OutputFormat;
    // Buttons in a set exclude each other, so at most one of these rate calls takes effect; the
    // channel and width sets below work alike.
    if (RadioButton1->isChecked()) format.SetSamplesPerSec(44100);
    if (RadioButton2->isChecked()) format.SetSamplesPerSec(22050);
    if (RadioButton3->isChecked()) format.SetSamplesPerSec(11025);
    if (RadioButton8->isChecked()) format.SetSamplesPerSec(48000);
    if (RadioButton9->isChecked()) format.SetSamplesPerSec(96000);
    if (RadioButton4->isChecked()) format.SetChannels(2);
    if (RadioButton5->isChecked()) format.SetChannels(1);
    // A width button sets the encoding too: 32 bits are float, the others integers.
    const auto setWidth = [&](uint16_t Bits, bool Float) {
        format.SetBitsPerSample(Bits);
        format.SetFloat(Float);
    };
    if (RadioButton6->isChecked()) setWidth(16, false);
    if (RadioButton7->isChecked()) setWidth(8, false);
    if (RadioButton10->isChecked()) setWidth(24, false);
    if (RadioButton11->isChecked()) setWidth(32, true);

    // The interval has to be settled before the offset, which is limited by it.
    Settings.GridInterval = ReadAtLeast(*Edit2, Settings.GridInterval, LeastStep);
    Extended offset = Settings.GridOffset;
    ParseNumber(Edit1->text(), offset);
    // Both tests are negated so that a NaN offset fails the first and becomes 0. The offset ends
    // up within 0 and the new interval: with an interval of 0.5, an entry of 0.8 is stored as 0.5.
    if (!(offset >= 0)) offset = 0;
    if (!(offset <= Settings.GridInterval)) offset = Settings.GridInterval;
    Settings.GridOffset = offset;
    Settings.SecPerPixel = ReadAtLeast(*Edit3, Settings.SecPerPixel, LeastStep);

    Settings.TrackCount = SpinEdit1->Value();
    Settings.ScrollWhilePlaying = CheckBox1->isChecked();
    Settings.IntroLength = SpinEdit2->Value();
    Settings.ShowGrid = CheckBox2->isChecked();
    Settings.WholeColumnPeaks = CheckBox3->isChecked();
    Settings.FitOnOpen = CheckBox4->isChecked();
    // A combo box without a selection reports index -1, which is raised to 0, the first format.
    Settings.TimeFormat = static_cast<TTimeFormat>(std::max(ComboBox1->currentIndex(), 0));
    Settings.OutputDevice = DeviceName();
    Settings.OutBufferSize = SpinEdit3->Value();
    Settings.OutBufferCount = static_cast<uint16_t>(SpinEdit4->Value());
}

void TForm3::LoadSettings() {
    // A non-empty result is the text of a warning for the user; after showing it the method
    // returns normally, so the caller gets no sign of the refusal.
    const QString refusal = ReadSettingsFile(Settings);
    if (!refusal.isEmpty()) ShowWarningMessage(refusal);
}

// EditSettings does not write the file, so accepted changes last beyond this object only once this
// has been called.
void TForm3::SaveSettings() {
    WriteSettingsFile(Settings);
}
