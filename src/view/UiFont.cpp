#include "view/UiFont.h"
#include <QStringList>

QFont UiFont() {
    // The substitution also covers fonts built from the family name alone (style sheets,
    // QFont(family) in dialogs), not only this one.
    if (!QFont::substitutes(UiFontFamily).contains(UiFontFallback))
        QFont::insertSubstitution(UiFontFamily, UiFontFallback);
    QFont font;
    font.setFamilies({UiFontFamily, UiFontFallback});
    font.setPixelSize(UiFontPixelSize);
    return font;
}
