#include "output/AlsaDevices.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

constexpr std::string_view DefaultPcm = "default";
// The sound servers' PCMs, in the order they are offered.
constexpr std::array<std::string_view, 2> ServerPcms = {"pulse", "pipewire"};
constexpr std::string_view CardPcmPrefix = "sysdefault:CARD=";

// One value of a hint, freed by us as ALSA asks; empty when the hint has none.
std::string HintValue(const void* Hint, const char* Id) {
    const std::unique_ptr<char, decltype(&std::free)> value(snd_device_name_get_hint(Hint, Id),
                                                            &std::free);
    return value ? std::string(value.get()) : std::string();
}

std::string OneLine(std::string Text) {
    std::replace(Text.begin(), Text.end(), '\n', ' ');
    return Text;
}

} // namespace

std::vector<TOutputDevice> ListOutputDevices() {
    std::vector<TOutputDevice> devices{{std::string(DefaultPcm), {}}};
    std::vector<TOutputDevice> servers, cards;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) == 0 && hints != nullptr) {
        for (void** hint = hints; *hint != nullptr; ++hint) {
            // A device for input only is no output.
            if (HintValue(*hint, "IOID") == "Input") continue;
            TOutputDevice device{HintValue(*hint, "NAME"), OneLine(HintValue(*hint, "DESC"))};
            if (device.Name == DefaultPcm)
                devices[0].Description = device.Description;
            else if (std::find(ServerPcms.begin(), ServerPcms.end(), device.Name) !=
                     ServerPcms.end())
                servers.push_back(std::move(device));
            else if (device.Name.starts_with(CardPcmPrefix))
                cards.push_back(std::move(device));
        }
        snd_device_name_free_hint(hints);
    }
    // The servers in their own order, whatever ALSA's.
    std::sort(servers.begin(), servers.end(), [](const TOutputDevice& A, const TOutputDevice& B) {
        return std::find(ServerPcms.begin(), ServerPcms.end(), A.Name) <
               std::find(ServerPcms.begin(), ServerPcms.end(), B.Name);
    });
    devices.insert(devices.end(), servers.begin(), servers.end());
    devices.insert(devices.end(), cards.begin(), cards.end());
    return devices;
}
