// Playback: the play and stop commands, the feeding of the output block by block, the timer
// that moves the play line and notices the end, and the cursor.
//
// What the sound worker shares with the GUI thread: see the table in UEditForm.h.
//
// Stop, TogglePause and Resume return only once the worker has taken the command, so after
// StopPlayback no request is running or follows.
#include "audio/Grov.h"
#include "audio/SampleConvert.h"
#include "audio/ViewGeometry.h"
#include "document/UEditForm.h"
#include "output/LowLVPCM.h"
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

Extended TEditForm::MixDown(uint8_t* Destination, const TWavFmt& Format, Extended Start,
                            Extended Length, bool AllTracks, int64_t* Missing) {
    return MixTracks(Tracks, {WorkBuffer.data(), SumBuffer.data()}, Destination, Format, Start,
                     Length, AllTracks, static_cast<size_t>(std::max(OutBufferSize, 0)), Missing);
}

void TEditForm::PlayCommand(int Mode) {
    switch (Mode) {
    case 0:
        Playing = true;
        if (LowLVPCM1->lhWaveOut() != 0) {
            ResumePlayback();
            return;
        }
        MixAllTracks = true;
        PlayStart = Position.Get();
        PlayEnd = DocLength;
        StartOutput();
        return;
    case 1:
    case 2:
        StopPlayback();
        SetPosition(Mode == 1 ? 0 : DocLength);
        CenterView(Position.Get());
        ShowPlayLine(Position.Get());
        return;
    default:
        return;
    }
}

void TEditForm::PlaySelectionCommand(int Mode) {
    StopPlayback();
    Playing = true;
    MixAllTracks = false;
    switch (Mode) {
    case 1:
        PlayStart = SelStart - IntroLength;
        PlayEnd = SelStart;
        break;
    case 2:
        PlayStart = SelEnd;
        PlayEnd = SelEnd + IntroLength;
        break;
    case 3:
        PlayStart = SelStart;
        PlayEnd = SelStart + IntroLength;
        break;
    case 4:
        PlayStart = SelEnd - IntroLength;
        PlayEnd = SelEnd;
        break;
    default:
        PlayStart = SelStart;
        PlayEnd = SelEnd == SelStart ? DocLength : SelEnd;
        break;
    }
    if (PlayStart < 0) PlayStart = 0;
    if (PlayEnd > DocLength) PlayEnd = DocLength;
    StartOutput();
}

// The common start of both play commands, once PlayStart and PlayEnd are set. A property
// the output refuses raises its error here; the document is idle again before it goes on, so
// that Play is offered again and Stop is not.
void TEditForm::StartOutput() {
    PlayStart = QuantizeSec(PlayStart);
    PlayEnd = QuantizeSec(PlayEnd);
    SetPosition(PlayStart);
    PlayLineTime = Position.Get();
    try {
        LowLVPCM1->SetBufferSize(static_cast<uint32_t>(std::max(OutBufferSize, 0)));
        LowLVPCM1->SetNumOfBuffers(OutBufferCount);
        LowLVPCM1->SetnChannels(OutputFormat.nChannels());
        LowLVPCM1->SetnSamplesPerSec(OutputFormat.nSamplesPerSec());
        LowLVPCM1->SetwBitsPerSample(OutputFormat.wBitsPerSample());
        LowLVPCM1->SetwFormatTag(OutputFormat.IsFloat() ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM);
        Timer1->start();
        ScrollBar1->setValue(
            ScrollPosition(TimeToPixel(Position.Get(), SecPerPixel) - Image4->width() / 2));
        LowLVPCM1->Play();
    } catch (...) {
        Timer1->stop();
        StopPlayback();
        throw;
    }
    UpdateCommandState();
}

void TEditForm::StopCommand() {
    Playing = false;
    LowLVPCM1->TogglePause();
    if (Timer1->isActive())
        Timer1->stop();
    else
        Timer1->start();
    CenterView(Position.Get());
    UpdateCommandState();
}

void TEditForm::StopPlayback() {
    Playing = false;
    if (LowLVPCM1 && LowLVPCM1->lhWaveOut() != 0) {
        LowLVPCM1->Stop();
        SetPosition(PlayStart);
        CenterView(Position.Get());
        ShowPlayLine(Position.Get());
    }
    UpdateCommandState();
}

bool TEditForm::OutputRunning() const {
    return LowLVPCM1 && LowLVPCM1->lhWaveOut() != 0 && Timer1->isActive();
}

void TEditForm::ResumePlayback() {
    Playing = true;
    LowLVPCM1->Resume();
    Timer1->start();
    CenterView(Position.Get());
    UpdateCommandState();
}

// Thread: the sound worker. Reads Tracks, PlayEnd, OutBufferSize, OutputFormat and
// MixAllTracks, which the GUI thread changes only while the output is closed; writes
// MixBuffer, WorkBuffer, SumBuffer and DeviceBuffer, which nothing else uses meanwhile, and
// Position through its lock. Takes no other lock.
void TEditForm::LowLVPCM1BufferEmpty(TThread* /*Sender*/) {
    const Extended start = Position.Get();
    // A quantised block never holds more frames than the buffer, so one block fits one buffer.
    const Extended block =
        QuantizeSec(ByteToSec(static_cast<uint32_t>(std::max(OutBufferSize, 0)), OutputFormat));
    // Past PlayEnd (a span given backwards) there is nothing to play.
    const Extended length = std::max(std::min(block, PlayEnd - start), Extended{0});
    const Extended mixed = MixDown(MixBuffer.data(), OutputFormat, start, length, MixAllTracks);
    // The frames from where the last block ended: at a rate whose frames are off the grid, the
    // blocks' lengths in frames differ by one now and then, and none is lost or repeated.
    const int64_t frames = SpanFrames(start, mixed, OutputFormat.nSamplesPerSec());
    const WAVEFORMATEX& device = LowLVPCM1->DeviceFormat();
    const uint8_t* out = MixBuffer.data();
    uint32_t bytes = static_cast<uint32_t>(frames * OutputFormat.nBlockAlign());
    if (device.wBitsPerSample != OutputFormat.wBitsPerSample() ||
        (device.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) != OutputFormat.IsFloat()) {
        // The device took another format: the mix is converted, never the document.
        const TWavFmt to =
            MakeWavFmt(device.nChannels, device.nSamplesPerSec, device.wBitsPerSample,
                       device.wFormatTag == WAVE_FORMAT_IEEE_FLOAT);
        ConvertSamples(OutputFormat, to, MixBuffer.data(), DeviceBuffer.data(),
                       static_cast<uint64_t>(frames));
        out = DeviceBuffer.data();
        bytes = static_cast<uint32_t>(frames * to.nBlockAlign());
    }
    if (bytes == 0)
        LowLVPCM1->Write(nullptr, 0);
    else
        LowLVPCM1->Write(out, bytes);
    Position.Set(start + mixed);
}

// Thread: the sound worker. The end is noticed by the timer instead.
void TEditForm::LowLVPCM1PlayStop(TThread* /*Sender*/) {}

void TEditForm::Timer1Timer() {
    const Extended position = Position.Get();
    if (std::fabs(position - PlayEnd) < 0.001L)
        // Everything is handed over: the sound still queued is no longer known, so the line
        // moves on at about the speed of sound played.
        PlayLineTime += static_cast<Extended>(Timer1->interval()) / 900;
    else
        PlayLineTime =
            position - ByteToSec(static_cast<uint32_t>(std::max(OutBufferSize, 0)) * OutBufferCount,
                                 OutputFormat);
    if (PlayLineTime > PlayEnd) PlayLineTime = PlayEnd;
    if (LowLVPCM1->lhWaveOut() != 0) {
        Playing = true;
        if (ScrollWhilePlaying) CenterView(PlayLineTime);
        ShowPlayLine(PlayLineTime);
    } else {
        Playing = false;
        Timer1->stop();
        UpdateCommandState();
        CenterView(Position.Get());
        ShowPlayLine(Position.Get());
    }
    UpdateStatusBar();
}

void TEditForm::SetPosition(Extended Time) {
    Position.Set(std::clamp(Time, Extended{0}, DocLength));
}

void TEditForm::ShowPlayLine(Extended Time) {
    PlayLineLeft = ClampPixel(TimeToPixel(Time, SecPerPixel) - ScrollBar1->value());
    PlayLineVisible = true;
    // Only the shape moves: a repaint of the window would redraw the whole view every tick.
    PlayLine->move(PlayLineLeft, 0);
    PlayLine->setVisible(true);
}

void TEditForm::CenterView(Extended Time) {
    ScrollBar1->setValue(ScrollPosition(TimeToPixel(Time, SecPerPixel) - Image3->width() / 2));
}
