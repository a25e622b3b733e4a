#pragma once
#include <QString>
#include <exception>
#include <string>
#include <utility>

class QWidget;

// The caption of the toolkit's warning box.
inline const QString WarningCaption = QStringLiteral("警告");

// Shows an error's message the way the message loop does: a critical box with one OK
// button, captioned with the application's title. GUI thread only; returns when closed.
void ShowErrorMessage(const QString& Message);

// Thread-safe form of ShowErrorMessage for errors raised away from the GUI thread (the sound
// worker): the box is queued onto the GUI thread and this returns at once. On the GUI
// thread itself the box is shown before returning. Without an application the message goes
// to standard error.
void ReportError(const std::string& Message);

// The toolkit's standard warning box: titled "警告", one OK button. GUI thread only.
void ShowWarningMessage(const QString& Message);

// Runs a command as the message loop would: an error it raises is shown and ends the
// command, and the caller goes on. Qt's widget code is built without exception support, so
// an error must not unwind through it (that skips its clean-up and leaks): handlers called
// from widgets (signals of buttons, actions, menus; mouse and key handlers) run through this.
// The application's notify catches whatever still gets out, as a last resort.
template <typename F> void RunCommand(F&& Command) {
    try {
        std::forward<F>(Command)();
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

// A slot for a widget's signal that runs Command through RunCommand.
template <typename F> auto GuardedCommand(F Command) {
    return [Command = std::move(Command)]() mutable { RunCommand(Command); };
}
