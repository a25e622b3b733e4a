#pragma once
// Every text of the edit layer that reaches the user or the history.
#include <cstdint>
#include <string>
#include <string_view>

// Group marks of the edit commands.
inline constexpr std::string_view MarkSplit = "-,分割";
inline constexpr std::string_view MarkDelete = "-,削除";
inline constexpr std::string_view MarkClear = "-,クリア";
inline constexpr std::string_view MarkOverwrite = "-,上書き";
inline constexpr std::string_view MarkInsert = "-,挿入";
inline constexpr std::string_view MarkVolume = "-,音量";
inline constexpr std::string_view MarkBalance = "-,左右";

// An index outside a list.
inline std::string ListIndexOutOfRangeText(int64_t Index) {
    return "リストのインデックスが範囲を超えています (" + std::to_string(Index) + ")";
}
