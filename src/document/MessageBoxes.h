#pragma once
// The message boxes through which errors and warnings reach the user.
#include "document/DocumentTexts.h"
#include <QString>
#include <string>

#include <exception>

// Shows an error's message the way the message loop does: a critical box with one OK
// button, captioned with the application's title, and Detail (the reason of a failure, where
// there is one) as its detail text. GUI thread only; returns when closed.
void ShowErrorMessage(const QString& Message, const QString& Detail = {});

// ShowErrorMessage for an error caught by the message loop or a handler: its message, and
// the reason of an EFileError as the detail.
void ShowExceptionMessage(const std::exception& Error);

// ShowErrorMessage from any thread, for errors raised away from the GUI thread (the sound
// worker): the box is queued onto the GUI thread and this returns at once. On the GUI thread
// itself the box is shown before returning. Without an application the message goes to
// standard error.
void ShowErrorFromAnyThread(const std::string& Message) noexcept;

// The toolkit's standard warning box: titled "警告", one OK button, Informative (what the
// warning is about, such as a file's name) under the message. GUI thread only.
void ShowWarningMessage(const QString& Message, const QString& Informative = {});
