#pragma once
// The ALSA outputs a user can choose from, as ALSA names and describes them.
#include <string>
#include <vector>

struct TOutputDevice {
    std::string Name;        // the PCM's name, as TAlsaWaveOut opens it
    std::string Description; // ALSA's words for it, on one line; empty where it gives none
};

// "default" first, always; then "pulse" and "pipewire" where ALSA knows them; then each sound
// card's own output ("sysdefault:CARD=..."). The names an ALSA configuration hints at, with
// the configuration read as the program reads it.
std::vector<TOutputDevice> ListOutputDevices();
