// Which commands apply to the document, its menus' enabled states, and the status bar.
#include "audio/ViewGeometry.h"
#include "document/CommandTable.h"
#include "document/DocumentTexts.h"
#include "document/UEditForm.h"
#include "edit/UClip.h"
#include "output/LowLVPCM.h"
#include "view/NumberFormat.h"
#include "view/TimeText.h"
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <algorithm>

bool TEditForm::GetCommandStates(TCommandStates& States) const {
    const bool selection = SelectionMode != SelNone;
    const bool range = selection && SelEnd > SelStart;
    const bool clipboard = selection && Clipboard != nullptr && Clipboard->Count() > 0;
    States.CanNew = true;
    States.CanOpen = true;
    States.CanSaveAs = true;
    States.CanSelectDialog = true;
    States.CanOptions = true;
    States.CanUndo = History.Cursor > 0;
    States.CanRedo = History.Cursor < History.Count() - 1;
    States.CanCopy = range;
    States.CanPasteOverwrite = clipboard;
    States.CanPasteInsert = clipboard;
    States.CanCut = range;
    States.CanDelete = range;
    States.CanClear = range;
    States.CanPlay = !Playing;
    States.CanStop = Playing;
    States.CanPlaySelection = SelectionMode == SelAll || SelectionMode == SelTrack;
    States.CanSpare = true;
    States.CanSplit = SelectionMode == SelTrack;
    States.Paused = Paused();
    States.WholeColumnPeaks = WholeColumnPeaks;
    return Playing;
}

void TEditForm::UpdateCommandState() {
    // Whatever changed the commands' states may have moved the cursor or the selection: the
    // status bar shows them now, not at the next move of the mouse.
    UpdateStatusBar();
    TCommandStates states;
    GetCommandStates(states);
    for (const TCommandRow& row : CommandTable()) {
        const bool enabled = row.IsEnabled(states);
        for (QAction* TEditForm::*item : {row.EditItem, row.PopupItem})
            if (item != nullptr) (this->*item)->setEnabled(enabled);
        for (QMenu* TEditForm::*menu : {row.EditMenu, row.PopupMenu})
            if (menu != nullptr) (this->*menu)->menuAction()->setEnabled(enabled);
    }
    PausedPanel->setVisible(states.Paused);
    if (OnCommandStateChanged) OnCommandStateChanged();
}

void TEditForm::UpdateStatusBar() {
    const uint32_t rate = OutputFormat.nSamplesPerSec();
    const auto fixed = [this, rate](Extended Value) { return FormatTime(Value, TimeFormat, rate); };
    // The length in seconds as the panel always showed it; the other formats as the positions.
    StatusPanels[0]->setText(TimeFormat == TTimeFormat::Seconds
                                 ? FormatGeneral(DocLength, 3) + SecondsUnit
                                 : fixed(DocLength));
    StatusPanels[1]->setText(QString::number(OutputFormat.nSamplesPerSec()) + HertzUnit);
    StatusPanels[2]->setText(QString::number(OutputFormat.wBitsPerSample()) + BitUnit);
    if (OutputFormat.nChannels() == 1) StatusPanels[3]->setText(MonoText);
    if (OutputFormat.nChannels() == 2) StatusPanels[3]->setText(StereoText);
    // While the output is open the cursor runs ahead by the sound still queued: the time shown
    // is the play line's, what is heard.
    const bool outputOpen = LowLVPCM1 && LowLVPCM1->lhWaveOut() != 0;
    StatusPanels[4]->setText(fixed(outputOpen ? PlayLineTime : Position.Get()));
    StatusPanels[5]->setText(
        fixed(PixelToTime(int64_t{LineLeft} + ScrollBar1->value(), SecPerPixel)));
    QString selection;
    if (SelectionMode >= SelAll && SelectionMode <= SelHeaders) {
        if (SelStart == SelEnd)
            selection = QStringLiteral("(") + fixed(SelStart) + QStringLiteral(")");
        else
            selection = QStringLiteral("(") + fixed(std::min(SelStart, SelEnd)) +
                        QStringLiteral(" - ") + fixed(std::max(SelStart, SelEnd)) +
                        QStringLiteral(")");
    }
    StatusPanels[6]->setText(selection);
    // Each panel names what it shows, the times in their format.
    const QString format =
        TimeFormatNames[std::clamp(static_cast<int>(TimeFormat), 0, TimeFormatCount - 1)];
    for (int32_t i = 0; i < StatusPanelCount; ++i) {
        const bool time = i == 0 || i >= 4;
        const QString hint =
            time ? StatusPanelHints[i] + TimeFormatHintOpen + format + TimeFormatHintClose
                 : StatusPanelHints[i];
        if (StatusPanels[i]->toolTip() != hint) StatusPanels[i]->setToolTip(hint);
    }
    // 50 pixels each, and wider where a text needs more in the font at hand (five digits of a
    // rate, a selection), so that no number is shown cut; a panel never narrows again, so the
    // panels do not jump about as the times change.
    for (QLabel* panel : StatusPanels) {
        const int32_t need = panel->sizeHint().width();
        if (need > panel->width()) panel->setFixedWidth(need);
    }
}
