#pragma once
// A document window shown at its design size on the offscreen platform, for the tests of the
// view and the mouse: a track area of 637 × 347 under an overview of 653 × 100, a test device
// for the sound, a settings file in the test's own folder, and short sources laid on tracks.
#include "SettingsScope.h"
#include "TestWaveOut.h"
#include "WavFixture.h"
#include "audio/UOnsetu.h"
#include "document/UEditForm.h"
#include "view/ImageView.h"
#include <QApplication>
#include <QMenu>
#include <gtest/gtest.h>
#include <memory>

class TShownDocument : public testing::Test {
protected:
    void SetUp() override {
        auto device = std::make_unique<TTestWaveOut>();
        Device = device.get();
        Doc = std::make_unique<TEditForm>(nullptr, std::move(device));
        Doc->show();
        Doc->resize(694, Doc->height() + 347 - Doc->Image4->height());
        QApplication::processEvents();
        ASSERT_EQ(Doc->Image4->width(), 637);
        ASSERT_EQ(Doc->Image4->height(), 347);
        ASSERT_EQ(Doc->Image3->size(), QSize(653, 100)); // over the vertical scroll bar too
    }
    void TearDown() override {
        Doc->PopupMenu1->hide();
        Doc.reset();
    }
    // Seconds of 11,025 Hz 8-bit mono sound on track Track.
    void Lay(int Track, Extended Seconds) {
        testwav::Bytes samples;
        for (int i = 0; i < static_cast<int>(Seconds * 11025); ++i)
            samples.push_back(static_cast<uint8_t>(128 + (i % 64) - 32));
        const std::string path = Dir.Write("t" + std::to_string(++Files) + ".wav",
                                           testwav::Canonical(1, 11025, 8, samples));
        Doc->LaySourceOn(Track, FindOrOpenSource(path));
        Doc->OutputFormat.Assign(MakeWavFmt(1, 11025, 8));
        Doc->UpdateLength();
        Doc->FormPaint();
    }

    testwav::TempDir Dir;
    TSettingsScope Settings{Dir};
    int Files = 0;                  // sources are found by name: every file gets a new one
    TTestWaveOut* Device = nullptr; // owned by the document's output
    std::unique_ptr<TEditForm> Doc;
};
