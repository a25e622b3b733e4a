#pragma once
// Running the independent programs that write and read WAV files beside ours.
#include <array>
#include <cstdio>
#include <string>

namespace testwav {

// Runs a shell command; its exit status and what it wrote to standard output and error.
inline int RunCommand(const std::string& Command, std::string& Output) {
    Output.clear();
    FILE* pipe = popen((Command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    std::array<char, 4096> chunk{};
    size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        Output.append(chunk.data(), got);
    return pclose(pipe);
}

// The folder of WavWriters.py, the tests' own writer of WAV files in Python.
inline std::string WavWritersScript() {
    return std::string(SORVANE_TEST_COMMON_DIR) + "/WavWriters.py";
}

} // namespace testwav
