#pragma once
// The reasons the readers of our own files give, in UTF-8: a project file or a recovery
// journal that does not read is named with its line and one of these.
#include <string>

inline const std::string NotAProject = "Sorvane のプロジェクトファイルではありません";
inline const std::string NewerProjectVersion = "新しい版 (%1) のプロジェクトファイルです";
inline const std::string KeywordExpected = "\"%1\" が必要です";
inline const std::string FieldCountWrong = "項目の数が正しくありません";
inline const std::string FileEndsEarly = "ファイルが途中で終わっています";
inline const std::string ControlCharacter = "制御文字が含まれています";
inline const std::string LineShapeWrong = "行の形が正しくありません";
inline const std::string NotANumber = "数値ではありません: ";
inline const std::string OutOfRange = "値が範囲外です: ";
inline const std::string BadPath = "パスが正しくありません";
inline const std::string BadSourceNumber = "音源の番号が正しくありません: ";
inline const std::string RecordWithoutComma = "レコードがコンマで終わっていません";
inline const std::string RecordFieldCountWrong = "レコードの項目の数が正しくありません";
inline const std::string HistoryLineKindWrong = "履歴の行の種類が正しくありません";
inline const std::string TracksOutOfOrder = "トラックの番号が順に並んでいません";
inline const std::string SourcesOutOfOrder = "音源の番号が順に並んでいません";
inline const std::string BadFingerprint = "指紋が正しくありません";
inline const std::string NotAbsolute = "絶対パスではありません";
inline const std::string LinesAfterEnd = "end の後に行があります";
// The selections of the history's groups, which belong to their marks.
inline const std::string NotAMark = "履歴のグループの先頭の行ではありません";
inline const std::string MarksOutOfOrder = "履歴のグループが順に並んでいません";

// The recovery journal's own.
inline const std::string JournalNotOurs = "Sorvane の復元用ファイルではありません";
inline const std::string JournalUnknownRecord = "記録の種類が正しくありません";
inline const std::string JournalRecordOutOfPlace = "記録の順序が正しくありません";
inline const std::string JournalTooLarge = "大きすぎます";
inline const std::string JournalNotRegular = "通常のファイルではありません";
inline const std::string JournalUnreadable = "読めません: ";
// Where a journal's block does not apply to the document it rebuilds.
inline const std::string JournalHistoryDiffers = "履歴が記録と一致しません";
inline const std::string JournalTrackMissing = "記録されたトラックがありません";
inline const std::string JournalClipMissing = "記録されたクリップがありません";

// "%1" in Text replaced by Value.
inline std::string WithValue(std::string Text, const std::string& Value) {
    const size_t at = Text.find("%1");
    return at == std::string::npos ? Text : Text.replace(at, 2, Value);
}
