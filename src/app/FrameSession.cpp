// The end of the program from outside: SIGTERM, SIGINT and SIGHUP, and the desktop session's
// end, close it as Quit does. Where nobody may be asked, the documents close without their
// questions and the work of each modified one stays in its journal, offered back at the next
// start; a document with nothing to lose leaves nothing behind.
#include "app/main.h"
#include "document/ErrorBarrier.h"
#include "document/UEditForm.h"
#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#ifndef QT_NO_SESSIONMANAGER
#include <QSessionManager>
#endif

namespace {

// A signal's handler may only write: it wakes the event loop through this pair of sockets.
int SignalSockets[2] = {-1, -1};
// How long a dialog that refuses to close (the save progress window) is given before the end
// is tried again.
constexpr int RetryMs = 100;

void OnEndSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(SignalSockets[1], &byte, 1);
}

} // namespace

bool TForm1::EndSession(bool MayAsk) {
    if (MayAsk) {
        if (!DocumentsMayClose()) return false;
    } else {
        for (TEditForm* document : Documents) {
            document->StopPlayback();
            document->LeaveJournal();
        }
    }
    DestroyDocuments();
    close();
    return true;
}

void TForm1::EndOnSignal() {
    // A dialog's own loop runs: it is closed first, as Escape closes it, and the end comes
    // once its caller has gone on.
    if (const QPointer<QWidget> modal = QApplication::activeModalWidget()) {
        modal->close();
        QTimer::singleShot(modal && modal->isVisible() ? RetryMs : 0, this,
                           [this] { RunShowingErrors([this] { EndOnSignal(); }); });
        return;
    }
    EndSession(false);
}

void TForm1::WatchForTheEnd() {
    if (SignalSockets[0] >= 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalSockets) != 0)
        return;
    auto* notifier = new QSocketNotifier(SignalSockets[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(SignalSockets[0], &byte, 1);
        RunShowingErrors([this] { EndOnSignal(); });
    });
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(number, &action, nullptr);
#ifndef QT_NO_SESSIONMANAGER
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& Manager) {
        RunShowingErrors([&] {
            if (!EndSession(Manager.allowsInteraction())) Manager.cancel();
        });
    });
#endif
}
