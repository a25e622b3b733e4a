#pragma once
// Every text of the application shell that reaches the user.
#include <QString>
#include <QStringList>

// The application's title: the frame's caption and the caption of error boxes.
inline const QString ApplicationTitle = QStringLiteral("Sorvane");

// The About box: caption, version, the three lines below the name and the button.
inline const QString AboutCaption = QStringLiteral("バージョン情報");
inline const QString AboutVersion = QStringLiteral("Version 0.53β");
inline const QString AboutLine1 = QStringLiteral("PCM WAV マルチトラック ミキサー／エディタ");
inline const QString AboutLine2 = QStringLiteral("Linux 版 (Qt 6 / ALSA)");
inline const QString AboutLine3 = QStringLiteral("元のファイルは書き換えずに編集します");
inline const QString AboutOk = QStringLiteral("OK");

// The frame's menus: File, Play and Help. Their items are commands (document/DocumentTexts.h).
inline const QString FileMenuCaption = QStringLiteral("ファイル(&F)");
inline const QString PlayMenuCaption = QStringLiteral("再生(&P)");
inline const QString HelpMenuCaption = QStringLiteral("ヘルプ(&H)");
// The scale box: its label, tooltip, the eight scales in seconds per pixel and the ninth
// item's text while the list is open.
inline const QString ScaleLabelCaption = QStringLiteral("スケール");
inline const QString ScaleBoxHint = QStringLiteral("表示スケール(秒／スケール)");
inline const QStringList ScaleItems = {
    QStringLiteral("0.001"), QStringLiteral("0.005"), QStringLiteral("0.01"),
    QStringLiteral("0.05"),  QStringLiteral("0.1"),   QStringLiteral("0.5"),
    QStringLiteral("1"),     QStringLiteral("5"),     QStringLiteral("自動")};
inline const QString AutoScaleItem = QStringLiteral("自動");
// The play button's tooltip while the document is paused.
inline const QString ResumeHint = QStringLiteral("再生 (一時停止中)");
// A file named on the command line or dropped on the frame that is not there, or is a
// folder; %1 is the name as given.
inline const QString MissingFileWarning = QStringLiteral("%1 が見つかりません。");
inline const QString NotAFileWarning = QStringLiteral("%1 はファイルではありません。");
// The open dialog's file types, and the dialog that locates a moved source: every file a
// source is read from at once (the first, chosen at the start), then each format, the WAV
// one shown as "WaveFile(*.wav)", then every file. Patterns in both letter cases.
inline const QString OpenDialogWaveFilter = QStringLiteral("WaveFile(*.wav) (*.WAV *.wav)");
inline const QStringList OpenDialogFilters = {
    QStringLiteral("すべての対応ファイル (*.wav *.WAV *.flac *.FLAC *.ogg *.OGG *.oga *.OGA "
                   "*.opus *.OPUS *.mp3 *.MP3 *.mp2 *.MP2 *.aif *.AIF *.aiff *.AIFF *.aifc "
                   "*.AIFC *.caf *.CAF *.w64 *.W64)"),
    OpenDialogWaveFilter,
    QStringLiteral("FLAC (*.flac *.FLAC)"),
    QStringLiteral("Ogg Vorbis (*.ogg *.OGG *.oga *.OGA)"),
    QStringLiteral("Opus (*.opus *.OPUS)"),
    QStringLiteral("MP3 (*.mp3 *.MP3 *.mp2 *.MP2)"),
    QStringLiteral("AIFF (*.aif *.AIF *.aiff *.AIFF *.aifc *.AIFC)"),
    QStringLiteral("CAF (*.caf *.CAF)"),
    QStringLiteral("Wave64 (*.w64 *.W64)"),
    QStringLiteral("すべてのファイル (*)"),
};
inline const QString OpenDialogSuffix = QStringLiteral("wav");

// A source of a project that is not where the project says, or not what it was. After the
// file's name: what is the matter, then what the user can do.
inline const QString SourceMissingText = QStringLiteral("音源ファイル %1 が見つかりません。");
inline const QString SourceChangedText =
    QStringLiteral("音源ファイル %1 はプロジェクトの保存後に変更されています。");
inline const QString SourceChoiceText = QStringLiteral(
    "ファイルの場所を指定するか、この音源のクリップを同じ長さの無音にして開いてください。");
inline const QString LocateSourceButton = QStringLiteral("場所を指定(&L)...");
inline const QString SilenceSourceButton = QStringLiteral("無音にする(&S)");
// Recovery after a crash.
inline const QString RecoveryQuestion =
    QStringLiteral("前回終了時に保存されていない編集内容があります。復元しますか？");
inline const QString RecoveryDiscardButton = QStringLiteral("破棄(&D)");
// The offer names each document it would bring back and when its last command ran.
inline const QString RecoveryDocumentLine = QStringLiteral("・%1（最後の操作: %2）");
inline const QString RecoveryTimeFormat = QStringLiteral("yyyy/MM/dd HH:mm");
// A journal whose work reads or applies only up to a line: %1 the journal, %2 the line, %3 why.
inline const QString RecoveryStopped =
    QStringLiteral("%1 の %2 行目から先は復元できません。\r\n%3\r\n"
                   "その前までの編集内容を復元しますか？");
inline const QString RecoveryKeepButton = QStringLiteral("復元する(&R)");
inline const QString RecoveryLaterButton = QStringLiteral("残しておく(&K)");
