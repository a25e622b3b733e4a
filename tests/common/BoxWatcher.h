#pragma once
// Closes the modal message boxes that code under test shows, as a user would with the OK
// button or with the buttons queued in Answers, and records what each one showed. Works
// inside the boxes' own event loops.
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <deque>
#include <vector>

struct TShownBox {
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons Buttons;
    bool OnGuiThread = false;
};

class TBoxWatcher {
public:
    TBoxWatcher() {
        QObject::connect(&Timer, &QTimer::timeout, [this] { CloseModalBox(); });
        Timer.start(5);
    }

    // Runs the event loop until Count boxes have been closed or the time is up.
    bool WaitFor(size_t Count, int TimeoutMs = 5000) {
        QElapsedTimer clock;
        clock.start();
        while (Shown.size() < Count && clock.elapsed() < TimeoutMs)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        return Shown.size() >= Count;
    }

    std::vector<TShownBox> Shown;
    // The buttons to press, one per box in the order the boxes come. A box past the queue, or
    // one without the queued button, gets OK, or is rejected when it has no OK.
    std::deque<QMessageBox::StandardButton> Answers;

private:
    void CloseModalBox() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        Shown.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                         box->thread() == QApplication::instance()->thread()});
        QMessageBox::StandardButton answer = QMessageBox::Ok;
        if (!Answers.empty()) {
            answer = Answers.front();
            Answers.pop_front();
        }
        if (QAbstractButton* button = box->button(answer))
            button->click();
        else if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    }

    QTimer Timer;
};
