#pragma once
// What the dialog tests share: a user driving a modal dialog from inside its own event loop,
// and the default locale set for the scope of a test.
#include <QApplication>
#include <QLocale>
#include <QTimer>
#include <functional>
#include <utility>

// Once a dialog of type T is the visible modal widget, runs Act on it, as a user filling its
// controls and closing it. A dialog that Act leaves open is rejected, so exec always returns.
template <typename T> class TModalDriver {
public:
    explicit TModalDriver(std::function<void(T&)> Action) : Act(std::move(Action)) {
        QObject::connect(&Timer, &QTimer::timeout, [this] { Poll(); });
        Timer.start(0);
    }
    // Whether Act has run.
    bool Ran = false;

private:
    void Poll() {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) return;
        Timer.stop();
        Ran = true;
        Act(*dialog);
        if (dialog->isVisible()) dialog->reject();
    }

    std::function<void(T&)> Act;
    QTimer Timer;
};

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
