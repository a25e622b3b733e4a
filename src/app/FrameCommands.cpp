// The frame's commands: running them on the active document, enabling them from its command
// state, the frame's own commands and the scale box.
#include "app/AppTexts.h"
#include "app/UVer.h"
#include "app/main.h"
#include "audio/UOnsetu.h"
#include "document/CommandStates.h"
#include "document/UEditForm.h"
#include "view/NumberFormat.h"
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLocale>
#include <QMdiArea>

namespace {

constexpr int AutoScaleIndex = 8;

// What the commands follow while no document is active: only New and Open.
TCommandStates NoDocumentStates() {
    TCommandStates states;
    states.CanNew = true;
    states.CanOpen = true;
    return states;
}

// A scale as the box writes it: the presets with a point, its own value with the locale's
// separator. Read in full precision and whatever the C library's locale, so that a preset
// equals the scale it sets.
Extended ScaleOf(QString Text) {
    Text.replace(QLocale().decimalPoint(), QStringLiteral("."));
    return TryParseRecordReal(Text.toStdString()).value_or(0);
}

} // namespace

QAction* TForm1::CommandAction(TCommand Command) const {
    const auto found = CommandActions.find(Command);
    return found == CommandActions.end() ? nullptr : found->second;
}

void TForm1::RunCommand(TCommand Command) {
    const TCommandRow& row = CommandRow(Command);
    if (row.RunOnFrame != nullptr) {
        (this->*row.RunOnFrame)();
    } else {
        if (Active == nullptr) return;
        row.RunOn(*Active);
    }
    if (row.Refresh) RefreshCommands();
}

void TForm1::EnableCommands(const TCommandStates& States) {
    for (const auto& [command, action] : CommandActions) {
        const TCommandRow& row = CommandRow(command);
        action->setEnabled(row.IsEnabled(States));
        if (row.Checked != nullptr) action->setChecked(States.*row.Checked);
    }
    // Paused, the play button stays down and says that it resumes.
    QAction* play = CommandAction(TCommand::Play);
    play->setCheckable(States.Paused);
    play->setChecked(States.Paused);
    play->setToolTip(States.Paused ? ResumeHint : CommandRow(TCommand::Play).Hint);
    ComboBox1->setEnabled(States.CanOptions);
}

void TForm1::ResetCommands() {
    EnableCommands(NoDocumentStates());
}

void TForm1::RefreshCommands() {
    TCommandStates states = NoDocumentStates();
    if (Active != nullptr) {
        Active->GetCommandStates(states);
        ShowScale();
    }
    EnableCommands(states);
}

void TForm1::New1Click() {
    NewDocument();
}

void TForm1::Open1Click() {
    OpenDocument();
}

void TForm1::Exit1Click() {
    close();
}

void TForm1::About1Click() {
    ShowAboutBox(this);
}

void TForm1::Cascade1Click() {
    MdiArea->cascadeSubWindows();
}

void TForm1::Tile1Click() {
    MdiArea->tileSubWindows();
}

void TForm1::ShowScale() {
    const Extended scale = Active->SecPerPixel;
    const QString text = FormatFixed(scale, 3, 3);
    // While the list is open the ninth item reads "自動", whatever refreshes meanwhile.
    const bool listOpen = ComboBox1->view()->isVisible();
    if (!listOpen && ComboBox1->itemText(AutoScaleIndex) != text)
        ComboBox1->setItemText(AutoScaleIndex, text);
    ComboBox1->setCurrentIndex(AutoScaleIndex);
    for (int i = 0; i < AutoScaleIndex; ++i)
        if (ScaleOf(ComboBox1->itemText(i)) == scale) ComboBox1->setCurrentIndex(i);
}

void TForm1::ComboBox1Change() {
    if (Active == nullptr) return;
    // The ninth item fits the document whenever it is chosen, whatever it reads then.
    if (ComboBox1->currentIndex() == AutoScaleIndex) {
        ComboBox1->setItemText(AutoScaleIndex, FormatFixed(Active->AutoScale(), 3, 3));
        ComboBox1->setCurrentIndex(AutoScaleIndex);
    } else {
        Active->SetScale(ScaleOf(ComboBox1->currentText()));
    }
}

void TForm1::ComboBox1CloseUp() {
    if (Active != nullptr) ShowScale();
}

void TForm1::ComboBox1DropDown() {
    // As the stop button does, but only to pause sound that runs: on a paused output the stop
    // command would resume it, on a closed one start the timer.
    if (Active != nullptr && Active->OutputRunning()) RunCommand(TCommand::Stop);
    const int index = ComboBox1->currentIndex();
    ComboBox1->setItemText(AutoScaleIndex, AutoScaleItem);
    ComboBox1->setCurrentIndex(index);
}
