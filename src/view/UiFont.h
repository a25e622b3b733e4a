#pragma once
#include <QFont>
#include <QString>

// The family every window asks for. Where it is not installed, a Japanese proportional
// Gothic font stands in for it.
inline const QString UiFontFamily = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString UiFontFallback = QStringLiteral("IPAPGothic");
constexpr int UiFontPixelSize = 12;

// The font of all windows: the family above at 12 pixels.
QFont UiFont();
