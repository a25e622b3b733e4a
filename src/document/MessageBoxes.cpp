#include "document/MessageBoxes.h"
#include "settings/FileError.h"
#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <cstdio>
#include <deque>

void ShowErrorMessage(const QString& Message, const QString& Detail) {
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), Message,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setDetailedText(Detail);
    box.exec();
}

void ShowExceptionMessage(const std::exception& Error) {
    const auto* fileError = dynamic_cast<const EFileError*>(&Error);
    ShowErrorMessage(QString::fromUtf8(Error.what()),
                     fileError != nullptr ? fileError->Reason() : QString());
}

namespace {

// Errors that arrive while one of them is shown wait for it to close, so that they come up
// one after another in the order they were raised instead of stacking. GUI thread only.
void ShowQueuedError(const QString& Message) {
    static std::deque<QString> pending;
    static bool showing = false;
    pending.push_back(Message);
    if (showing) return;
    showing = true;
    while (!pending.empty()) {
        const QString next = pending.front();
        pending.pop_front();
        ShowErrorMessage(next);
    }
    showing = false;
}

} // namespace

void ShowErrorFromAnyThread(const std::string& Message) noexcept try {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        std::fprintf(stderr, "%s\n", Message.c_str());
        return;
    }
    const QString text = QString::fromStdString(Message);
    if (QThread::currentThread() == app->thread()) {
        ShowErrorMessage(text);
        return;
    }
    QMetaObject::invokeMethod(
        app, [text] { ShowQueuedError(text); }, Qt::QueuedConnection);
} catch (...) {
    // Reporting must not fail its caller (the sound worker); the message goes where it can.
    std::fprintf(stderr, "%s\n", Message.c_str());
}

void ShowWarningMessage(const QString& Message, const QString& Informative) {
    QMessageBox box(QMessageBox::Warning, WarningCaption, Message, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setInformativeText(Informative);
    box.exec();
}
