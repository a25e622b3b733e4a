#pragma once
// The files last opened (WAV files and projects), newest first, kept in a section of their
// own in the settings file; the file's other sections and keys are left as they were. Names
// are kept by their bytes, percent-encoded, so any name survives the file's Shift_JIS.
// GUI thread only.
#include <string>
#include <vector>

constexpr int RecentFileCount = 8;

std::vector<std::string> ReadRecentFiles();
// Puts Path first, dropping an older entry of it and the ninth. A settings file that cannot
// be written is left as it was (the list is a convenience, no reason to stop the open).
void AddRecentFile(const std::string& Path);
