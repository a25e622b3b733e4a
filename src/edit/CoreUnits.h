#pragma once
// The process-wide state of the core, made before any window and freed after the last: the
// source registry and the scratch buffer of clip drawing, then the clipboard. The clipboard
// goes first at the end, since its entries refer to sources of the registry.
#include "audio/UOnsetu.h"
#include "edit/UClip.h"

class TCoreUnits {
public:
    TCoreUnits() = default;
    TCoreUnits(const TCoreUnits&) = delete;
    TCoreUnits& operator=(const TCoreUnits&) = delete;

private:
    TClipUnitScope ClipUnit;
    TClipboardScope ClipboardUnit;
};
