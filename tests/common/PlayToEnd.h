#pragma once
// Playing a document through a real sound device until the document itself notices the end.
#include "WaitUntil.h"
#include "document/UEditForm.h"
#include <QCoreApplication>
#include <chrono>
#include <thread>

// Runs the event loop until the document's play timer has seen the output close; false when
// it still plays after Timeout.
inline bool PlayToEnd(TEditForm& Document, std::chrono::milliseconds Timeout) {
    return WaitUntil([&Document] { return !Document.Playing; }, Timeout,
                     [] {
                         QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                         std::this_thread::sleep_for(std::chrono::milliseconds(5));
                     });
}
