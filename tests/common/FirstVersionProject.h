#pragma once
// A project text as the first version wrote it: its header says 1 and its source lines carry no
// whole-content hash (the fifth field).
#include <string>

inline std::string AsFirstVersionProject(std::string Text) {
    Text.replace(0, Text.find('\n'), "sorvane-project 1");
    for (size_t at = Text.find("\nsource "); at != std::string::npos;
         at = Text.find("\nsource ", at + 1)) {
        size_t field = at + 1;
        for (int i = 0; i < 4; ++i)
            field = Text.find(' ', field) + 1;
        Text.erase(field, Text.find(' ', field) + 1 - field);
    }
    return Text;
}
