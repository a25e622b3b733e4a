#pragma once
// Every text of the settings file that the program writes or the user reads: its name,
// sections and keys, and the reasons of files that could not be read or written.
#include <QString>

// The settings file beside the executable, in Shift_JIS: its name and sections. The keys of
// the options stand in its rows (SettingsFile.cpp).
inline const QString SettingsFileName = QStringLiteral("sorvane.ini");
inline const QString SettingsEditSection = QStringLiteral("編集");
inline const QString SettingsPlaySection = QStringLiteral("再生");
inline const QString SettingsViewSection = QStringLiteral("表示");
// The frame window's place, in a section of its own.
inline const QString SettingsFrameSection = QStringLiteral("ウィンドウ");
inline const QString SettingsFrameLeftKey = QStringLiteral("左");
inline const QString SettingsFrameTopKey = QStringLiteral("上");
inline const QString SettingsFrameWidthKey = QStringLiteral("幅");
inline const QString SettingsFrameHeightKey = QStringLiteral("高さ");
inline const QString SettingsFrameMaximisedKey = QStringLiteral("最大化");
// A settings file that could not be written; %1 is its path.
inline const QString SettingsWriteFailed =
    QStringLiteral("設定ファイル %1 に書き込めませんでした。");
// A settings file too large to be one of ours, which is neither read nor written; %1 is its
// path.
inline const QString SettingsFileTooLarge =
    QStringLiteral("設定ファイル %1 は大きすぎるため、読み込みませんでした。");

// The steps of reading and writing a file, named in the reason of a failure.
inline const QString FileReadStep = QStringLiteral("読み込み");
inline const QString FileCreateStep = QStringLiteral("作成");
inline const QString FileWriteStep = QStringLiteral("書き込み");
inline const QString FileReplaceStep = QStringLiteral("置き換え");
// Why a save stopped when a source's file no longer holds the sound it had when it was opened.
inline const QString SourceLostSound =
    QStringLiteral("開いた後に短くなった音源ファイルがあります。その音は保存できません");
// Why a save target that is a pipe, a device or a folder is refused.
inline const QString NotARegularFile = QStringLiteral("通常のファイルではありません");

// The settings file's section of recently opened files, one key per place.
inline const QString RecentFilesSection = QStringLiteral("最近使ったファイル");
inline const QString RecentFileKey = QStringLiteral("ファイル%1");
