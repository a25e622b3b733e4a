#pragma once
// Long sounds in each format a source is read from, for the benchmarks.
#include "RunCommand.h"
#include "WavFixture.h"
#include <cstdlib>
#include <map>
#include <string>

namespace testwav {

// One sound (a sweep on the left, pink noise on the right) Seconds long, in the format of Ext
// (".wav", ".flac", ".mp3", ".ogg", ".opus", ".aiff"), in Folder: written by independent
// encoders from the WAV file sox makes, once a run.
inline std::string EncodedSound(const TempDir& Folder, int Seconds, const std::string& Ext) {
    static std::map<std::string, std::string> made;
    const std::string base = Folder.Path("sound" + std::to_string(Seconds)), path = base + Ext;
    if (made.count(path) != 0) return path;
    const std::string wav = "'" + base + ".wav'", out = "'" + path + "'";
    const std::map<std::string, std::string> encoders = {
        {".wav", ""},
        {".flac", "flac -s -o " + out + " " + wav},
        {".mp3", "lame --quiet -b 128 " + wav + " " + out},
        {".ogg", "oggenc -Q -o " + out + " " + wav},
        {".opus", "opusenc --quiet " + wav + " " + out},
        {".aiff", "sox " + wav + " " + out},
    };
    std::string said;
    if (made.count(base + ".wav") == 0 &&
        RunCommand("sox -n -r 44100 -c 2 -b 16 " + wav + " synth " + std::to_string(Seconds) +
                       " sine 300-3000 pinknoise vol 0.4",
                   said) != 0)
        std::abort();
    made[base + ".wav"] = base + ".wav";
    if (!encoders.at(Ext).empty() && RunCommand(encoders.at(Ext), said) != 0) std::abort();
    made[path] = path;
    return path;
}

} // namespace testwav
