// An error raised by a command reaches the message loop: its message is shown and the
// application goes on handling events.
#include "BoxWatcher.h"
#include "app/Application.h"
#include "audio/Errors.h"
#include "document/ErrorBarrier.h"
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// A command that fails once when told to, and counts how often it ran.
struct TCommand {
    int Runs = 0;
    std::function<void()> FailWith;
    void Run() {
        ++Runs;
        // FailWith is emptied before the call, so the throw leaves nothing behind and the next Run
        // succeeds.
        if (FailWith) std::exchange(FailWith, nullptr)();
    }
};

class TReceiver : public QObject {
public:
    explicit TReceiver(TCommand& Command) : Command(Command) {}
    bool event(QEvent* Event) override {
        // Only the posted user event runs the command; the rest, such as timer and queued calls,
        // must reach QObject to work.
        if (Event->type() != QEvent::User) return QObject::event(Event);
        Command.Run();
        return true;
    }

private:
    TCommand& Command;
};

// One way for a command to be started by the event loop. What names it in the trace of a failed
// check.
struct TRoute {
    const char* What;
    std::function<void(TCommand&, TReceiver&, QPushButton&)> Trigger;
};

const TRoute Routes[] = {
    {"posted event",
     [](TCommand&, TReceiver& r, QPushButton&) {
         QCoreApplication::postEvent(&r, new QEvent(QEvent::User));
     }},
    {"button click, guarded command",
     [](TCommand&, TReceiver&, QPushButton& b) { QTest::mouseClick(&b, Qt::LeftButton); }},
    {"timer",
     [](TCommand& c, TReceiver& r, QPushButton&) { QTimer::singleShot(0, &r, [&c] { c.Run(); }); }},
    {"queued call",
     [](TCommand& c, TReceiver& r, QPushButton&) {
         // The receiver lives in this same thread, so without the explicit queued type the call
         // would run at once and throw into the test.
         QMetaObject::invokeMethod(
             &r, [&c] { c.Run(); }, Qt::QueuedConnection);
     }},
};

TEST(ErrorLoop, AnErrorInAHandlerShowsItsMessageAndTheNextEventStillRuns) {
    for (const TRoute& route : Routes) {
        SCOPED_TRACE(route.What);
        TCommand command;
        TReceiver receiver(command);
        QPushButton button(QStringLiteral("再生"));
        // The button's slot carries its own guard, unlike the other routes, whose exceptions leave
        // the handler. mouseClick runs the slot within the call, so an unguarded error would come
        // back through Trigger.
        QObject::connect(&button, &QPushButton::clicked,
                         SlotShowingErrors([&command] { command.Run(); }));
        button.show();
        TBoxWatcher watcher;

        command.FailWith = [] { throw std::runtime_error("再生を開始できません"); };
        route.Trigger(command, receiver, button);
        ASSERT_TRUE(watcher.WaitFor(1));
        // Run counts before it throws, so the failed run is included.
        EXPECT_EQ(command.Runs, 1);
        EXPECT_EQ(watcher.Shown[0].Title, QStringLiteral("Sorvane"));
        EXPECT_EQ(watcher.Shown[0].Text, QStringLiteral("再生を開始できません"));
        EXPECT_EQ(watcher.Shown[0].Icon, QMessageBox::Critical);
        EXPECT_EQ(watcher.Shown[0].Buttons, QMessageBox::Ok);

        // FailWith is spent, so this second run must succeed, which shows that events are still
        // handled after the error.
        route.Trigger(command, receiver, button);
        EXPECT_TRUE(WaitUntil([&] { return command.Runs == 2; }, std::chrono::seconds(5),
                              ProcessingEvents));
        // One more round of events, so that a second box raised late would be counted below.
        QApplication::processEvents();
        EXPECT_EQ(watcher.Shown.size(), 1u);
    }
}

// The rest of a failed command is not carried out; the message of a derived error class is
// the one shown.
TEST(ErrorLoop, TheFailedCommandStopsAtTheError) {
    TCommand command;
    TReceiver receiver(command);
    TBoxWatcher watcher;
    bool finished = false;
    // Thrown from the timer's handler itself, without TCommand, so finished shows directly whether
    // the code after the throw ran.
    QTimer::singleShot(0, &receiver, [&] {
        throw EFOpenError("/tmp/locked.wav");
        finished = true;
    });
    ASSERT_TRUE(watcher.WaitFor(1));
    EXPECT_FALSE(finished);
    // The test passes only the path; the wording checked next has to come from EFOpenError.
    EXPECT_TRUE(watcher.Shown[0].Text.contains(QStringLiteral("/tmp/locked.wav")));
    EXPECT_TRUE(watcher.Shown[0].Text.contains(QStringLiteral("は開けません")));
}

} // namespace
