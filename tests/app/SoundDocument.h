#pragma once
// A document of the frame with sound in it, for the tests of the frame's commands.
#include "WavFixture.h"
#include "app/main.h"
#include "audio/UOnsetu.h"
#include "document/UEditForm.h"
#include <string>

// A new document of Form showing 10 s of 11,025 Hz 8-bit mono sound, written into Dir, on its
// first track, that track selected from 2 s to 5 s; the commands follow the selection.
inline TEditForm* NewDocumentWithSound(TForm1& Form, const testwav::TempDir& Dir) {
    TEditForm* document = Form.NewDocument();
    const std::string path =
        Dir.Write("ten.wav", testwav::Canonical(1, 11025, 8, testwav::Pattern(1, 8, 10 * 11025)));
    document->SetSource(FindOrOpenSource(path));
    document->Tracks[0]->Selected = true;
    document->SelectionMode = SelTrack;
    document->SelStart = 2;
    document->SelEnd = 5;
    document->UpdateCommandState();
    return document;
}
