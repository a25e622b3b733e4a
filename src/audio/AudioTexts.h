#pragma once
// Every text of the audio layer that reaches the user.
#include <string>

// Open's refusals, shown as warnings. A file that no reader takes is told which ones are.
inline constexpr const char* MsgNotWave =
    "このファイルはWAVEファイルではありません.\n"
    "開けるのは WAV (RF64, BW64 を含む), FLAC, Ogg Vorbis, Opus, MP3, AIFF, AIFF-C, CAF, "
    "W64 のファイルです.";
inline constexpr const char* MsgUnsupportedFmt = "この形式のファイルには対応しておりません.";

// A file that exists but cannot be read.
inline std::string CannotOpenFileText(const std::string& FileName) {
    return "ファイル " + FileName + " は開けません";
}

// A clip record field that is not a number.
inline std::string NotAFloatText(const std::string& Text) {
    return "'" + Text + "' は浮動小数点数ではありません";
}
inline std::string NotAnIntegerText(const std::string& Text) {
    return "'" + Text + "' は数値ではありません";
}

// A mix the chosen encoder cannot hold at the document's rate, and what to do.
inline constexpr const char* MsgOpusRate =
    "Opus で保存できるのは 8000, 12000, 16000, 24000, 48000 Hz のミックスだけです.";
inline constexpr const char* MsgMp3Rate =
    "MP3 で保存できるのは 8000 Hz から 48000 Hz までの標準のサンプリング周波数のミックスだけです.";
