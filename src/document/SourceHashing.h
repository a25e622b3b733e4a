#pragma once
// The whole content of source files hashed for a project, off the GUI thread: the saving of a
// project keeps the hashes, its opening checks them. GUI thread.
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QWidget;
struct TProjectData;

// The hashes of the files at Names (a source open in the registry hashed through its own
// descriptor), read on a thread of their own. A read that takes longer than a moment shows the
// progress window of a save over Owner, with Caption, until it ends; the GUI thread takes no
// input meanwhile, as while a mix is saved. Each hash is remembered for the files' next save.
// Nothing for a file that cannot be read whole.
std::vector<std::optional<uint64_t>> HashWholeFiles(QWidget* Owner,
                                                    const std::vector<std::string>& Names);

// Gives each source of Data that exists and has no hash yet the hash of its whole content.
void HashProjectSources(QWidget* Owner, TProjectData& Data);
