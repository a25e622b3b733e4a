#pragma once
// Every text of the output layer that reaches the user.

namespace LowLVPCMText {
// Property values out of range.
inline constexpr const char* ChannelsOutOfRange = "nChannel が範囲外です";
inline constexpr const char* RateOutOfRange = "nSamplesPerSec が範囲外です";
inline constexpr const char* BitsOutOfRange = "wBitsPerSample が範囲外です";
inline constexpr const char* FormatTagOutOfRange = "wFormatTag が範囲外です";
inline constexpr const char* BufferSizeOutOfRange = "BufferSize が範囲外です";
inline constexpr const char* NumOfBuffersOutOfRange = "NumOfBuffers が範囲外です";
inline constexpr const char* CannotSetDeviceID = "DeviceID を設定できません";

// The failed open's message box.
inline constexpr const char* DeviceUnavailable = "Wave デバイスを使用できません";
inline constexpr const char* DeviceUnavailableCaption = "Error";

inline constexpr const char* NoBufferEmptyHandler = "OnBufferEmpty に関連付けられていません";
inline constexpr const char* OutOfMemory = "メモリが足りません";
inline constexpr const char* BufferFull = "バッファがいっぱいです.";
inline constexpr const char* BlockTooLarge = "サイズが大きすぎます";
inline constexpr const char* CannotReset = "演奏を終了できません。";
inline constexpr const char* CannotClose = "Wave デバイスを開放できません。";
// For a handler that throws something that is not an exception object.
inline constexpr const char* UnknownError = "不明なエラーが発生しました";
} // namespace LowLVPCMText
