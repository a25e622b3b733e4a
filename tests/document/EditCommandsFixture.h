#pragma once
// Documents over real WAV files for the edit command tests: sources of recognisable 8-bit
// mono samples at 11,025 Hz, so that a track's sound is its sources' bytes, the clip layout
// of a track as short texts, and the mix of a whole document.
#include "DocumentMix.h"
#include "SettingsScope.h"
#include "TestWaveOut.h"
#include "WavFixture.h"
#include "audio/Grov.h"
#include "audio/UOnsetu.h"
#include "document/UEditForm.h"
#include "edit/UClip.h"
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace editcmd {

using testwav::Bytes;

// A clip as "name@start+length" in milliseconds, "Nil+length" for silence, with " v" and
// " b" ramps added when they are not the plain 255 and 0.
inline std::string Describe(const TOnsetu& Clip) {
    const auto ms = [](Extended Seconds) { return std::to_string(std::llround(Seconds * 1000)); };
    std::string text;
    if (Clip.Source != nullptr) {
        const std::string& name = Clip.Source->FileName;
        text = name.substr(name.find_last_of('/') + 1) + "@" + ms(Clip.Start);
    } else {
        text = "Nil";
    }
    text += "+" + ms(Clip.Length);
    if (Clip.VolumeStart != 255 || Clip.VolumeEnd != 255)
        text += " v" + std::to_string(Clip.VolumeStart) + ">" + std::to_string(Clip.VolumeEnd);
    if (Clip.BalanceStart != 0 || Clip.BalanceEnd != 0)
        text += " b" + std::to_string(Clip.BalanceStart) + ">" + std::to_string(Clip.BalanceEnd);
    return text;
}

inline std::vector<std::string> Layout(const TPart& Track) {
    std::vector<std::string> out;
    for (const auto& clip : Track.Clips)
        out.push_back(Describe(*clip));
    return out;
}

// The track's sound as 8-bit mono at 11,025 Hz, one byte per grid step.
inline Bytes Sound(TPart& Track) {
    const TWavFmt format = MakeWavFmt(1, 11025, 8);
    Bytes out(SecToByte(format, Track.Length) + 16, 0xEE);
    const Extended rendered = Track.RenderSpan(out.data(), format, 0, Track.Length);
    out.resize(SecToByte(format, rendered));
    return out;
}

// Documents with a test device, the settings file in a folder of the test's own, and named
// sources whose samples the test knows.
class TDocuments : public testing::Test {
protected:
    void SetUp() override { Clipboard->Clear(); }
    void TearDown() override {
        Docs.clear();
        Clipboard->Clear();
    }

    TEditForm& NewDocument() {
        Docs.push_back(std::make_unique<TEditForm>(nullptr, std::make_unique<TTestWaveOut>()));
        return *Docs.back();
    }
    // A source of Seconds seconds, 8-bit mono at 11,025 Hz, with a pattern of its own.
    TWavStream* Source(const std::string& Name, uint32_t Seconds) {
        const uint32_t frames = Seconds * 11025;
        const Bytes samples = testwav::Pattern(1, 8, frames, ++Seeds);
        Samples[Name] = samples;
        return FindOrOpenSource(Dir.Write(Name, testwav::Canonical(1, 11025, 8, samples)));
    }
    // Lays a source on a track as if the file had always been there; the history lines of
    // laying it are dropped by the first command, as when a file is opened.
    static void Lay(TEditForm& Doc, int32_t Track, TWavStream* Source) {
        Doc.LaySourceOn(Track, Source);
        Doc.OutputFormat.Assign(Source->Fmt);
        Doc.UpdateLength();
    }
    // The bytes of a source from From to To seconds.
    Bytes Span(const std::string& Name, Extended From, Extended To) const {
        const Bytes& all = Samples.at(Name);
        return {all.begin() + std::llround(From * 11025), all.begin() + std::llround(To * 11025)};
    }
    static Bytes Silence(Extended Seconds) {
        return Bytes(size_t(std::llround(Seconds * 11025)), 128);
    }
    static void Select(TEditForm& Doc, const std::vector<int32_t>& Tracks) {
        for (const auto& track : Doc.Tracks)
            track->Selected =
                std::find(Tracks.begin(), Tracks.end(), track->TrackIndex) != Tracks.end();
    }

    testwav::TempDir Dir;
    TSettingsScope Settings{Dir};
    std::vector<std::unique_ptr<TEditForm>> Docs;
    std::map<std::string, Bytes> Samples;
    uint32_t Seeds = 0;
};

inline Bytes Join(std::initializer_list<Bytes> Parts) {
    Bytes out;
    for (const Bytes& part : Parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

} // namespace editcmd
