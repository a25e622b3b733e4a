#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TEditForm;

// Runs the tests with the core's process-wide state and a QApplication on the offscreen
// platform; Prepare runs first, before anything touches the sound library.
int RunPlaybackTests(int argc, char** argv, const std::function<void()>& Prepare);

// Saves the document's mix under Path as the Save command does and returns its sample bytes.
std::vector<uint8_t> SavedMix(TEditForm& Document, const std::string& Path);
