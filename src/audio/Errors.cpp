/*
 * Builds exceptions whose messages, worded in AudioTexts.h, quote the offending file name or text.
 */
#include "audio/Errors.h"
#include "audio/AudioTexts.h"

EFOpenError::EFOpenError(const std::string& FileName)
    : std::runtime_error(CannotOpenFileText(FileName)) {}

// Returns the exception without throwing it; the throw is left to the caller.
EConvertError EConvertError::NotAFloat(const std::string& Text) {
    return EConvertError(NotAFloatText(Text));
}

EConvertError EConvertError::NotAnInteger(const std::string& Text) {
    return EConvertError(NotAnIntegerText(Text));
}
