// A real clip drawn on the image canvas: the picture a lane shows.
#include "WavFixture.h"
#include "audio/UOnsetu.h"
#include "view/QImageCanvas.h"
#include <QApplication>
#include <gtest/gtest.h>

namespace {

TEST(ClipOnImage, WaveformAndEnvelopesLandInTheirBands) {
    testwav::TempDir dir;
    // One second of a full-scale square wave: every column peaks from top to bottom.
    testwav::Bytes samples(11025);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = i % 2 ? 255 : 0;
    TWavStream source;
    source.Open(dir.Write("square.wav", testwav::Canonical(1, 11025, 8, samples)));
    TOnsetu clip;
    clip.SetSource(&source);
    clip.SetScale(0.01L);
    clip.BalanceStart = clip.BalanceEnd = 127;

    constexpr QRgb Background = 0xFF102030;
    QImage image(120, 70, QImage::Format_RGB32);
    image.fill(Background);
    TQImageCanvas canvas(image);
    // Bands: waveform 0-29, volume 30-49, balance 50-65, then empty rows up to 70.
    clip.Draw(canvas, {0, 0, 115, 70}, 0, 30, 50, 66, 70);

    const QRgb yellow = qRgb(255, 255, 0), aqua = qRgb(0, 255, 255), red = qRgb(255, 0, 0);
    const QRgb face = canvas.Resolve(clBtnFace);
    struct Probe {
        int X, Y;
        QRgb Expected;
        const char* What;
    };
    const Probe probes[] = {
        {0, 0, yellow, "waveform, first column"},
        {50, 15, yellow, "waveform"},
        {99, 29, yellow, "waveform, last column"},
        {50, 40, aqua, "volume envelope at 255"},
        {50, 32, aqua, "top of the volume band"},
        {50, 55, red, "balance to the right"},
        {50, 62, qRgb(0, 0, 0), "below the balance middle"},
        {50, 68, face, "under the balance band"},
        {105, 40, Background, "past the clip's end"},
        {101, 15, Background, "past the clip's end"},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.What);
        EXPECT_EQ(image.pixel(p.X, p.Y), p.Expected) << "at " << p.X << "," << p.Y;
    }
}

} // namespace
