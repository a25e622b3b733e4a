#pragma once
// Waiting in a test of the GUI: the event loop runs meanwhile.
#include "WaitUntil.h"
#include <QCoreApplication>
#include <functional>

// For WaitUntil: the events that are due, for up to 10 ms a round.
inline const std::function<void()> ProcessingEvents = [] {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
};
