#pragma once
// What the dialog tests share: a user driving a modal dialog from inside its own event loop,
// and the default locale set for the scope of a test.
#include "ModalDriver.h"
#include <QLocale>

// Sets the default locale for the scope of a test; widgets made in the scope take it.
class TLocaleScope {
public:
    explicit TLocaleScope(const QLocale& Locale) { QLocale::setDefault(Locale); }
    ~TLocaleScope() { QLocale::setDefault(Saved); }

private:
    QLocale Saved;
};

inline QLocale German() {
    return QLocale(QLocale::German, QLocale::Germany);
}
