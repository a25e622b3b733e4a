// The mouse over the view: cursor, selections, header and corner clicks, volume and balance
// drags, edge scrolling. A drag's XOR line goes on Image4's overlay, where redraws of the lanes
// leave it alone.
#include "audio/Grov.h"
#include "audio/ViewGeometry.h"
#include "document/ErrorBarrier.h"
#include "document/UEditForm.h"
#include "output/LowLVPCM.h"
#include "view/QImageCanvas.h"
#include <QMenu>
#include <QScrollBar>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t EdgeScrollMargin = 5; // pixels scrolled past the pointer at an edge

bool IsOverview(const TImageView* Sender) {
    return Sender->property("Tag").toInt() == 0;
}

} // namespace

void TEditForm::ConnectMouse() {
    // The overview and the lanes share one set of handlers; the sender tells them apart.
    for (TImageView* image : {Image3, Image4}) {
        image->setMouseTracking(true);   // the mouse line follows without a button
        image->installEventFilter(this); // the wheel (EditFormZoom.cpp)
        image->OnMouseDown = [this, image](Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                                           int X, int Y) {
            RunShowingErrors([&] { Image4MouseDown(image, Button, Shift, X, Y); });
        };
        image->OnMouseMove = [this, image](Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift,
                                           int X, int Y) {
            RunShowingErrors([&] { Image4MouseMove(image, Buttons, Shift, X, Y); });
        };
        image->OnMouseUp = [this, image](Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                                         int Y) {
            RunShowingErrors([&] { Image4MouseUp(image, Button, Shift, X, Y); });
        };
    }
    Image2->OnMouseDown = [this](Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                                 int Y) {
        RunShowingErrors([&] { Image2MouseDown(Button, Shift, X, Y); });
    };
    Image1->OnMouseDown = [this](Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                                 int Y) {
        RunShowingErrors([&] { Image1MouseDown(Button, Shift, X, Y); });
    };
}

void TEditForm::Image4MouseDown(TImageView* Sender, Qt::MouseButton Button,
                                Qt::KeyboardModifiers Shift, int32_t X, int32_t Y) {
    // Directly, not StopPlayback: the cursor goes to the press, not back to where playback
    // started; the timer notices the closed output at its next tick.
    LowLVPCM1->Stop();
    const bool extend = Button == Qt::LeftButton && Shift.testFlag(Qt::ShiftModifier) &&
                        (SelectionMode == SelAll || SelectionMode == SelTrack);
    if (extend) {
        // From the anchor to the press, on the tracks selected; the overview takes them all.
        SelStart = SelAnchor;
        SelEnd = SnapToGrid(PixelToTime(int64_t{X} + ScrollBar1->value(), SecPerPixel));
        if (IsOverview(Sender)) SetSelectionMode(SelAll);
        PlaceSelectionShape();
        SetPosition(SelEnd);
        ShowPlayLine(Position.Get());
    } else if (Button == Qt::LeftButton) {
        const int32_t p = ScrollBar1->value();
        YToTrack(Y, CurrentTrack, PressRow);
        DragRow = PressRow;
        SelStart = SnapToGrid(PixelToTime(static_cast<int64_t>(X) + p, SecPerPixel));
        SelEnd = SelStart;
        SelAnchor = SelStart;
        const int32_t px = ClampPixel(TimeToPixel(SelStart, SecPerPixel) - p);
        if (IsOverview(Sender)) {
            SetSelectionMode(SelAll);
        } else {
            TPart& track = *Tracks[static_cast<size_t>(CurrentTrack)];
            // Below the last lane there is no band to drag in: its rows would read as
            // balance values far out of range. Nor is there where the track has no sound: its
            // bands are not drawn there. The press puts the cursor on the track instead.
            if (PressRow < track.LaneHeight && SelStart < track.Length) {
                TQImageCanvas canvas(Image4->Overlay());
                DragStartValue = track.BeginDrag(canvas, px, Y, PressRow);
            } else {
                DragStartValue = DragNoValue;
            }
            SetSelectionMode(DragStartValue == DragNoValue ? SelTrack : SelVolumeDrag);
        }
        PlaceSelectionShape();
        SetPosition(SelStart);
        ShowPlayLine(Position.Get());
    } else {
        // Non-blocking: the menu runs in the message loop like any other popup.
        PopupMenu1->popup(Sender->mapToGlobal(QPoint(X, Y)));
    }
    UpdateCommandState();
}

void TEditForm::Image4MouseMove(TImageView* Sender, Qt::MouseButtons Buttons,
                                Qt::KeyboardModifiers /*Shift*/, int32_t X, int32_t Y) {
    LineLeft = X;
    Line->move(LineLeft, 0);
    if (Buttons & Qt::LeftButton) {
        const int32_t p = ScrollBar1->value();
        if (SelectionMode == SelAll || SelectionMode == SelTrack) {
            SelEnd = SnapToGrid(PixelToTime(static_cast<int64_t>(X) + p, SecPerPixel));
            PlaceSelectionShape();
        } else if (SelectionMode == SelVolumeDrag) {
            SelEnd = SnapToGrid(PixelToTime(static_cast<int64_t>(X) + p, SecPerPixel));
            X = ClampPixel(TimeToPixel(SelEnd, SecPerPixel) - p);
            int32_t track = 0;
            int32_t row = 0;
            YToTrack(Y, track, row);
            if (track == CurrentTrack) {
                DragRow = row;
            } else {
                // The drag stays in its own lane, at the last row it had there.
                Y = Tracks[0]->LaneHeight * CurrentTrack - ScrollBar2->value() + DragRow;
            }
            TQImageCanvas canvas(Image4->Overlay());
            DragEndValue =
                Tracks[static_cast<size_t>(CurrentTrack)]->MoveDrag(canvas, X, Y, DragRow);
            Image4->update();
        }
        if (X < 0 || X > Sender->width()) {
            // Scrolls only as the mouse moves: holding still past the edge keeps the view.
            const auto drawDragLines = [this] {
                TQImageCanvas canvas(Image4->Overlay());
                for (auto& track : Tracks)
                    track->DrawDragLine(canvas);
                Image4->update();
            };
            drawDragLines(); // off before the pixels move
            const int32_t oldP = ScrollBar1->value();
            ScrollBar1->setValue(
                X < 0 ? ScrollPosition(int64_t{oldP} + X - EdgeScrollMargin)
                      : ScrollPosition(int64_t{oldP} + (X - Sender->width()) + EdgeScrollMargin));
            for (auto& track : Tracks)
                track->ShiftDragAnchor(ScrollBar1->value() - oldP);
            drawDragLines();
        }
    }
    UpdateStatusBar();
    UpdateCommandState();
}

void TEditForm::Image4MouseUp(TImageView* /*Sender*/, Qt::MouseButton /*Button*/,
                              Qt::KeyboardModifiers /*Shift*/, int32_t /*X*/, int32_t /*Y*/) {
    if (SelectionMode == SelVolumeDrag) {
        TQImageCanvas canvas(Image4->Overlay());
        const uint8_t mode = Tracks[static_cast<size_t>(CurrentTrack)]->EndDrag(canvas);
        Image4->update();
        SetSelectionMode(mode);
        // In the order dragged: the start value belongs to SelStart even when it lies right.
        if (SelectionMode == SelVolumeDrag) ApplyVolume();
        if (SelectionMode == SelBalanceDrag) ApplyBalance();
        SetSelectionMode(SelNone);
    }
    SetPosition(SelEnd);
    ShowPlayLine(Position.Get());
    if (SelStart > SelEnd) std::swap(SelStart, SelEnd);
    UpdateCommandState();
}

void TEditForm::Image2MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers /*Shift*/,
                                int32_t /*X*/, int32_t Y) {
    if (Button == Qt::LeftButton) {
        int32_t t = 0;
        int32_t row = 0;
        YToTrack(Y, t, row);
        TPart& track = *Tracks[static_cast<size_t>(t)];
        if (track.Selected) {
            track.Selected = false;
            if (t == CurrentTrack) {
                CurrentTrack = 0;
                SetSelectionMode(SelHeaders);
                SelStart = SelEnd = 0;
            }
        } else {
            track.Selected = true;
            CurrentTrack = t;
            SetSelectionMode(SelHeaders);
            SelStart = 0;
            SelEnd = track.Length;
        }
        PlaceSelectionShape();
        DrawTrackHeaders();
    }
    UpdateCommandState();
}

void TEditForm::Image1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers /*Shift*/,
                                int32_t /*X*/, int32_t /*Y*/) {
    if (Button == Qt::LeftButton) {
        SelStart = 0;
        SelEnd = DocLength;
        SelAnchor = 0;
        CurrentTrack = -1;
        SetSelectionMode(SelAll);
        PlaceSelectionShape();
    }
    UpdateCommandState();
}

void TEditForm::YToTrack(int32_t Y, int32_t& Track, int32_t& Row) const {
    const int32_t lane = Tracks[0]->LaneHeight;
    const int32_t y = Y + ScrollBar2->value();
    Track = std::clamp(y / lane, 0, TrackCount() - 1);
    // Outside 0 to the lane's height when the track was limited.
    Row = y - lane * Track;
}

Extended TEditForm::SnapToGrid(Extended Time) const {
    if (Time < GridOffset / 2) return 0;
    const int64_t k = Trunc((Time - GridOffset + GridInterval / 2) / GridInterval);
    return std::max(QuantizeSec(static_cast<Extended>(k) * GridInterval + GridOffset), Extended{0});
}

TSelectionRecord TEditForm::SelectionRecord() const {
    TSelectionRecord selection;
    selection.Mode = SelectionMode;
    selection.CurrentTrack = CurrentTrack;
    selection.Start = SelStart;
    selection.End = SelEnd;
    for (const auto& track : Tracks)
        if (track->Selected) selection.SelectedTracks.push_back(track->TrackIndex);
    return selection;
}

void TEditForm::TakeSelection(const TSelectionRecord& Selection) {
    const bool drag = Selection.Mode == SelVolumeDrag || Selection.Mode == SelBalanceDrag;
    SelectionMode = drag ? SelTrack : Selection.Mode;
    CurrentTrack = std::min(Selection.CurrentTrack, TrackCount() - 1);
    SelStart = drag ? std::min(Selection.Start, Selection.End) : Selection.Start;
    SelEnd = drag ? std::max(Selection.Start, Selection.End) : Selection.End;
    for (const auto& track : Tracks)
        track->Selected = std::binary_search(Selection.SelectedTracks.begin(),
                                             Selection.SelectedTracks.end(), track->TrackIndex);
}

void TEditForm::ShowSelection(const TSelectionRecord& Selection) {
    TakeSelection(Selection);
    SelAnchor = std::min(SelStart, SelEnd);
    SetPosition(SelAnchor);
    DrawTrackHeaders();
    PlaceSelectionShape();
    ShowPlayLine(Position.Get());
}

void TEditForm::MoveCursor(int Steps, bool Extend) {
    // As a press does: the output stops and the cursor goes where the key takes it.
    LowLVPCM1->Stop();
    const bool range =
        SelectionMode == SelAll || SelectionMode == SelTrack || SelectionMode == SelHeaders;
    // The end that moves: the one away from where the selection began.
    const Extended from =
        Extend && range ? (SelEnd == SelAnchor ? SelStart : SelEnd) : Position.Get();
    // The next grid line on that side of it, never before 0 or after the end. A time on a
    // line lies up to one step of the time grid below it (the grid rounds down).
    const Extended at = (from - GridOffset) / GridInterval;
    const Extended near = 1.0L / GridRate / GridInterval;
    const Extended k = Steps > 0 ? std::floor(at + near) + Steps : std::ceil(at - near) + Steps;
    const Extended to = std::clamp(QuantizeSec(k * GridInterval + GridOffset), Extended{0},
                                   std::max(DocLength, Extended{0}));
    if (Extend) {
        if (!range) {
            // No selection to extend: one on every track from the cursor.
            SelAnchor = std::clamp(Position.Get(), Extended{0}, DocLength);
            CurrentTrack = -1;
            SetSelectionMode(SelAll);
        }
        SelStart = std::min(SelAnchor, to);
        SelEnd = std::max(SelAnchor, to);
    } else {
        SelStart = SelEnd = SelAnchor = to;
    }
    SetPosition(to);
    PlaceSelectionShape();
    // The cursor stays in sight.
    const int64_t x = TimeToPixel(to, SecPerPixel) - ScrollBar1->value();
    if (x < 0 || x >= Image4->width()) CenterView(to);
    ShowPlayLine(Position.Get());
    UpdateCommandState();
}

void TEditForm::SetSelectionMode(uint8_t Mode) {
    SelectionMode = Mode;
    if (Mode == SelAll) {
        for (auto& track : Tracks)
            track->Selected = true;
        DrawTrackHeaders();
    } else if (Mode == SelTrack || Mode == SelVolumeDrag || Mode == SelBalanceDrag) {
        for (size_t i = 0; i < Tracks.size(); ++i)
            Tracks[i]->Selected = static_cast<int32_t>(i) == CurrentTrack;
        DrawTrackHeaders();
    }
    UpdateCommandState();
}
