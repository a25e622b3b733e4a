#pragma once
// A user answering the modal dialogs that code under test opens: the one driver behind the
// dialog tests, the message box watcher and the file dialog answers.
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <utility>

template <typename T> class TModalDriver {
public:
    enum class TTimes { Once, Every };

    // Once a dialog of type T is the visible modal widget, runs Act on it from inside the
    // dialog's own event loop, as a user working its controls and closing it; a dialog that
    // Act leaves open is rejected, so exec always returns. Once answers the first such dialog
    // only, Every each one that comes.
    explicit TModalDriver(std::function<void(T&)> Action, TTimes Times = TTimes::Once)
        : Act(std::move(Action)), Repeat(Times == TTimes::Every) {
        QObject::connect(&Timer, &QTimer::timeout, [this] { Poll(); });
        Timer.start(2);
    }

    // The dialogs answered so far.
    int Ran = 0;

private:
    void Poll() {
        QPointer<T> dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) return;
        if (!Repeat) Timer.stop();
        ++Ran;
        Act(*dialog);
        // Act may run the event loop, in which the dialog can end and be freed.
        if (dialog != nullptr && dialog->isVisible()) dialog->reject();
    }

    std::function<void(T&)> Act;
    bool Repeat;
    QTimer Timer;
};
