#pragma once
// The output component's events and the notifications through which it reaches the user.
#include <functional>
#include <string>

class TThread;

// An event handler; the sender is the thread the event fires on.
using TNotifyEvent = std::function<void(TThread* Sender)>;

// Shows a message box with this text and caption, one OK button, no owner window; Reason (the
// system's, empty when there is none) as its detail.
using TMessageBoxNotify = std::function<void(const std::string& Text, const std::string& Caption,
                                             const std::string& Reason)>;
// Reports a failure that happened on the output threads; called on that thread.
using TErrorNotify = std::function<void(const std::string& Message)>;

// The component's four events, as the worker and the end thread take copies of them.
struct TLowLVPCMHandlers {
    TNotifyEvent OnBufferEmpty;
    TNotifyEvent OnPlayStart;
    TNotifyEvent OnPlayStop;
    TNotifyEvent OnPlayEnd;
};
