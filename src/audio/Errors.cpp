#include "audio/Errors.h"

EFOpenError::EFOpenError(const std::string& FileName)
    : std::runtime_error("ファイル " + FileName + " は開けません") {}

EConvertError EConvertError::NotAFloat(const std::string& Text) {
    return EConvertError("'" + Text + "' は浮動小数点数ではありません");
}

EConvertError EConvertError::NotAnInteger(const std::string& Text) {
    return EConvertError("'" + Text + "' は数値ではありません");
}
