#pragma once
// Every text of the document layer that reaches the user.
#include "settings/SettingsTexts.h"
#include <QString>
#include <array>

// The caption of the toolkit's warning box.
inline const QString WarningCaption = QStringLiteral("警告");

// The save progress window: its caption, and its label, the percentage followed by "%".
inline const QString KeikaCaption = QStringLiteral("保存しています。");
inline const QString KeikaPercent = QStringLiteral("%1%");
// The same window while the sources of a project are read whole, to be kept or checked.
inline const QString HashingCaption = QStringLiteral("音源を確認しています。");

// The document window.
inline const QString NoNameCaption = QStringLiteral("NoName");
inline const QString SaveQuestion = QStringLiteral("を保存しますか？");
inline const QString OverwriteQuestion = QStringLiteral("上書きしますか？");
// The save dialog's filter: name "WaveFile(*wav)", patterns in both letter cases.
inline const QString SaveDialogFilter = QStringLiteral("WaveFile(*wav) (*.WAV *.wav)");
// The other types the mix is saved as, and the row of the chosen type's setting.
inline const QString FlacSaveFilter = QStringLiteral("FLAC (*.flac *.FLAC)");
inline const QString VorbisSaveFilter = QStringLiteral("Ogg Vorbis (*.ogg *.OGG)");
inline const QString OpusSaveFilter = QStringLiteral("Opus (*.opus *.OPUS)");
inline const QString Mp3SaveFilter = QStringLiteral("MP3 (*.mp3 *.MP3)");
inline const QString FlacLevelCaption = QStringLiteral("圧縮レベル:");
inline const QString QualityCaption = QStringLiteral("品質:");
inline const QString BitRateCaption = QStringLiteral("ビットレート:");
inline const QString KbpsItem = QStringLiteral("%1 kbps");
inline const QString DefaultSettingItem = QStringLiteral("%1 (標準)");
// What the Yes of the close question and of the overwrite question writes: %1 the file, %2
// its type.
inline const QString YesSavesProject = QStringLiteral("「はい」: プロジェクトを %1 に保存します。");
inline const QString YesWritesMix =
    QStringLiteral("「はい」: ミックスを %1 に %2 で書き出します。"
                   "編集の内容はプロジェクトとして保存されません。");
inline const QString YesAsksWhereMixGoes =
    QStringLiteral("「はい」: ミックスを書き出すファイルを指定します。"
                   "編集の内容はプロジェクトとして保存されません。");
inline const QString YesReplacesWithMix =
    QStringLiteral("「はい」: %1 をこの文書のミックス (%2) で置き換えます。");
inline const QString YesReplacesWithProject =
    QStringLiteral("「はい」: %1 をこの文書のプロジェクトで置き換えます。");
// A mix the chosen type cannot hold: after the failure's first line, why, and what to do.
inline const QString SaveOtherType = QStringLiteral("別の形式で保存してください。");
// Saved under a name that a document reads as a source: the suggestion takes this ending.
inline const QString MixNameEnding = QStringLiteral("-mix");
// The step of a save that failed in the encoder, named in the reason.
inline const QString EncodeStep = QStringLiteral("符号化");
// The save progress window's button.
inline const QString KeikaCancelCaption = QStringLiteral("キャンセル");
// The save failure, three lines joined by CR LF after the file name.
inline const QString SaveFailedLine1 = QStringLiteral("の保存に失敗しました。");
inline const QString SaveFailedLine2 =
    QStringLiteral("編集に使用しているファイルに上書きしようとした可能性があります。");
inline const QString SaveFailedLine3 = QStringLiteral("別名で保存してみてください。");

// The commands' captions and tooltips (CommandTable.cpp). The document's Edit menu and context
// menu.
inline const QString EditMenuCaption = QStringLiteral("編集(&E)");
inline const QString UndoCaption = QStringLiteral("元に戻す(&U)");
inline const QString RedoCaption = QStringLiteral("やり直し(&R)");
inline const QString CopyCaption = QStringLiteral("コピー(&C)");
inline const QString EditPasteCaption = QStringLiteral("張り付け(&P)");
inline const QString PopupPasteCaption = QStringLiteral("貼り付け(&P)");
inline const QString OverwriteCaption = QStringLiteral("上書き(&O)");
inline const QString InsertCaption = QStringLiteral("挿入(&I)");
inline const QString EditCutCaption = QStringLiteral("切り取り(&K)");
inline const QString PopupCutCaption = QStringLiteral("切り取り(&C)");
inline const QString DeleteCaption = QStringLiteral("削除(&D)");
inline const QString ClearCaption = QStringLiteral("クリア(&U)");
inline const QString SelectCaption = QStringLiteral("選択(&S)...");
inline const QString OptionsCaption = QStringLiteral("オプション(&O)...");
inline const QString SplitCaption = QStringLiteral("分割(&T)");
inline const QString SelectAllCaption = QStringLiteral("すべて選択(&A)");
inline const QString ViewMenuCaption = QStringLiteral("表示(&V)");
inline const QString ZoomInCaption = QStringLiteral("拡大(&I)");
inline const QString ZoomOutCaption = QStringLiteral("縮小(&O)");
inline const QString ZoomFitCaption = QStringLiteral("全体を表示(&F)");
inline const QString ZoomSelectionCaption = QStringLiteral("選択範囲を表示(&S)");
inline const QString PeaksMenuCaption = QStringLiteral("各列の最大・最小を全区間で表示(&P)");
// The frame's window menu: the two arrangements; the documents follow them.
inline const QString WindowMenuCaption = QStringLiteral("ウィンドウ(&W)");
inline const QString CascadeCaption = QStringLiteral("重ねて表示(&C)");
inline const QString TileCaption = QStringLiteral("並べて表示(&T)");
// The cursor keys, which no menu shows.
inline const QString CursorLeftHint = QStringLiteral("カーソルを左のグリッドへ");
inline const QString CursorRightHint = QStringLiteral("カーソルを右のグリッドへ");
inline const QString ExtendLeftHint = QStringLiteral("選択範囲を左のグリッドまで広げる");
inline const QString ExtendRightHint = QStringLiteral("選択範囲を右のグリッドまで広げる");
// Shown in the status bar while the output is paused.
inline const QString PausedText = QStringLiteral("一時停止中");

// The frame's menu items.
inline const QString NewCaption = QStringLiteral("新規作成(&N)");
inline const QString OpenCaption = QStringLiteral("開く(&O)...");
inline const QString SaveAsCaption = QStringLiteral("名前を付けて保存(&S)...");
inline const QString ExitCaption = QStringLiteral("終了(&X)");
inline const QString OpenProjectCaption = QStringLiteral("プロジェクトを開く(&J)...");
inline const QString SaveProjectCaption = QStringLiteral("プロジェクトを保存(&W)");
inline const QString SaveProjectAsCaption = QStringLiteral("プロジェクトに名前を付けて保存(&A)...");
inline const QString RecentFilesCaption = QStringLiteral("最近使ったファイル(&R)");
inline const QString PlayCaption = QStringLiteral("再生(&P)");
inline const QString PlaySelectionCaption = QStringLiteral("選択範囲再生(&S)");
inline const QString StopCaption = QStringLiteral("停止(&S)");
inline const QString AboutMenuCaption = QStringLiteral("バージョン情報(&V)");
// The tooltips of the frame's toolbar buttons.
inline const QString NewHint = QStringLiteral("新規作成");
inline const QString OpenHint = QStringLiteral("開く");
inline const QString SaveAsHint = QStringLiteral("名前を付けて保存");
inline const QString SaveProjectHint = QStringLiteral("プロジェクトを保存");
inline const QString UndoHint = QStringLiteral("元に戻す");
inline const QString RedoHint = QStringLiteral("やり直し");
inline const QString CopyHint = QStringLiteral("コピー");
inline const QString PasteOverwriteHint = QStringLiteral("上書き");
inline const QString PasteInsertHint = QStringLiteral("挿入");
inline const QString CutHint = QStringLiteral("切り取り");
inline const QString DeleteHint = QStringLiteral("削除");
inline const QString ClearHint = QStringLiteral("クリア");
inline const QString SelectRangeHint = QStringLiteral("範囲選択");
inline const QString PlayHint = QStringLiteral("再生");
inline const QString StopHint = QStringLiteral("停止");
inline const QString PlaySelectionHint = QStringLiteral("選択範囲再生");
inline const QString IntroToSelectionHint = QStringLiteral("イントロ　選択範囲まで再生");
inline const QString IntroFromSelectionStartHint = QStringLiteral("イントロ　選択開始位置から再生");
inline const QString IntroToSelectionEndHint = QStringLiteral("イントロ　選択終了位置まで再生");
inline const QString IntroFromSelectionHint = QStringLiteral("イントロ　選択範囲から再生");
inline const QString OptionsHint = QStringLiteral("オプション");

// Status bar units.
inline const QString SecondsUnit = QStringLiteral("秒");
inline const QString HertzUnit = QStringLiteral("Hz");
inline const QString BitUnit = QStringLiteral("bit");
inline const QString MonoText = QStringLiteral("モノラル");
inline const QString StereoText = QStringLiteral("ステレオ");
// The status bar's tooltips, panel by panel; the times' name their format in brackets.
inline const std::array<QString, 7> StatusPanelHints = {
    QStringLiteral("文書の長さ"),     QStringLiteral("サンプリング周波数"),
    QStringLiteral("量子化ビット数"), QStringLiteral("チャンネル数"),
    QStringLiteral("カーソルの位置"), QStringLiteral("マウスの位置"),
    QStringLiteral("選択範囲")};
inline const QString TimeFormatHintOpen = QStringLiteral("（");
inline const QString TimeFormatHintClose = QStringLiteral("）");
// The time formats, in their order (TTimeFormat): the options' choices and the tooltips' names.
inline const std::array<QString, 3> TimeFormatNames = {
    QStringLiteral("秒"), QStringLiteral("時:分:秒.ミリ秒"), QStringLiteral("サンプル")};
// The selection dialog's unit beside its boxes in the samples format.
inline const QString SamplesUnit = QStringLiteral("サンプル");

// The OK and Cancel buttons of the dialogs.
inline const QString DialogOkCaption = QStringLiteral("OK");
inline const QString DialogCancelCaption = QStringLiteral("キャンセル");

// The selection dialog: its caption, which also heads the range's group, and its controls.
// A track's item is the prefix followed by the track's 1-based number.
inline const QString SelectRangeCaption = QStringLiteral("選択範囲");
inline const QString SelectTracksCaption = QStringLiteral("選択するトラック");
inline const QString TrackItemPrefix = QStringLiteral("トラック");
inline const QString AllTracksCaption = QStringLiteral("全トラック");
inline const QString RangeFromCaption = QStringLiteral("から");
inline const QString WholeRangeCaption = QStringLiteral("全体");

// The options dialog: its caption, group boxes, controls and their tooltips.
inline const QString OptionsDialogCaption = QStringLiteral("オプション");
inline const QString FormatGroupCaption = QStringLiteral("フォーマット");
inline const QString Rate44100Caption = QStringLiteral("44100 Hz");
inline const QString Rate22050Caption = QStringLiteral("22050 Hz");
inline const QString Rate11025Caption = QStringLiteral("11025 Hz");
inline const QString Bits16Caption = QStringLiteral("16 Bit");
inline const QString Bits8Caption = QStringLiteral(" 8 Bit");
inline const QString Rate48000Caption = QStringLiteral("48000 Hz");
inline const QString Rate96000Caption = QStringLiteral("96000 Hz");
inline const QString Bits24Caption = QStringLiteral("24 Bit");
inline const QString Float32Caption = QStringLiteral("32 Bit float");
inline const QString EditGroupCaption = QStringLiteral("編集");
inline const QString TrackCountCaption = QStringLiteral("トラック数");
inline const QString TrackCountHint = QStringLiteral("同時に合成できるトラック数");
inline const QString GridGroupCaption = QStringLiteral("グリッド");
inline const QString GridIntervalCaption = QStringLiteral("間隔");
inline const QString GridIntervalHint = QStringLiteral("グリッド間隔");
inline const QString GridOffsetCaption = QStringLiteral("ずらし");
inline const QString GridOffsetHint = QStringLiteral("グリッドの微調整");
inline const QString ShowGridCaption = QStringLiteral("グリッド線表示");
inline const QString PlayGroupCaption = QStringLiteral("再生");
inline const QString IntroCaption = QStringLiteral("イントロ");
inline const QString IntroHint = QStringLiteral("イントロ再生の長さ");
inline const QString BufferSizeCaption = QStringLiteral("バッファサイズ");
inline const QString ByteUnit = QStringLiteral("Byte");
inline const QString BufferCountCaption = QStringLiteral("バッファ数");
inline const QString BufferHint = QStringLiteral("大きいほど音が途切れにくい");
inline const QString ViewGroupCaption = QStringLiteral("表示");
inline const QString ScaleCaption = QStringLiteral("スケール");
inline const QString ScaleUnitCaption = QStringLiteral("(秒／ピクセル)");
inline const QString ScaleHint = QStringLiteral("表示スケール");
inline const QString ScrollCaption = QStringLiteral("再生中にスクロールする");
inline const QString ScrollHint = QStringLiteral("チェックを外すと負荷が減ります");
inline const QString PeaksCaption = QStringLiteral("各列の最大・最小を全区間で表示");
inline const QString PeaksHint =
    QStringLiteral("縮小表示でも短い音が見えます。長い文書では表示が遅くなります");
inline const QString TimeFormatCaption = QStringLiteral("時間の表示");
inline const QString TimeFormatHint =
    QStringLiteral("ステータスバー、目盛り、選択範囲ダイアログの時間の表し方");
inline const QString FitOnOpenCaption = QStringLiteral("開いたときに全体を表示");
inline const QString FitOnOpenHint =
    QStringLiteral("ファイルを開いたとき、文書全体が収まるスケールにします");
inline const QString OutputGroupCaption = QStringLiteral("出力デバイス");
inline const QString OutputDeviceHint =
    QStringLiteral("再生に使う ALSA のデバイス。一覧にない名前も入力できます");
inline const QString OutputTestCaption = QStringLiteral("テスト(&T)");
inline const QString OutputTestHint = QStringLiteral("選んだデバイスで短い音を鳴らします");
// An output device listed with ALSA's description.
inline const QString OutputDeviceItem = QStringLiteral("%1 — %2");

// What to try when the sound device cannot be used, below the output's own message; ALSA's
// reason goes in the box's detail.
inline const QString DeviceUnavailableAdvice = QStringLiteral(
    "オプションの「出力デバイス」で別のデバイスを選び、［テスト］で音が出るか確かめてください。\n"
    "ほかのプログラムがデバイスを使っていないか、サウンドサーバー (PipeWire や PulseAudio) "
    "が動いているかも確かめてください。");

// Project files.
inline const QString ProjectDialogFilter = QStringLiteral("Sorvane プロジェクト (*.sorvane)");
inline const QString ProjectSuffix = QStringLiteral("sorvane");
// A project that does not read: the file, the line and what is wrong there.
inline const QString ProjectLineError = QStringLiteral("%1 の %2 行目を読めません。\r\n%3");
inline const QString ProjectOpenFailed = QStringLiteral("%1 を開けません。");
inline const QString ProjectTooLarge =
    QStringLiteral("%1 は大きすぎるため、プロジェクトファイルとして読めません。");
// The status bar of a document opened with sources replaced by silence.
inline const QString SilencedStatus = QStringLiteral("無音に置き換えた音源: %1");

// A recovery journal that cannot be written: the status bar's mark while the work is not
// protected, the box told once per document (%1 the folder), and the mark once it is again.
inline const QString JournalBrokenStatus = QStringLiteral("復元用の記録を保存できません");
inline const QString JournalBrokenText =
    QStringLiteral("復元用の記録を %1 に保存できません。\r\n"
                   "異常終了したときは、この文書の編集内容を復元できません。\r\n"
                   "操作のたびに、保存をやり直します。");
inline const QString JournalBackStatus = QStringLiteral("復元用の記録を再開しました");
