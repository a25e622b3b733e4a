#pragma once
// Closes the modal message boxes that code under test shows, as a user would with the OK
// button or with the buttons queued in Answers, and records what each one showed. Works
// inside the boxes' own event loops.
#include "GuiWaiting.h"
#include "ModalDriver.h"
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <chrono>
#include <deque>
#include <vector>

struct TShownBox {
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons Buttons;
    bool OnGuiThread = false;
    QString Detail;      // the box's detail text
    QString Informative; // the box's informative text
};

class TBoxWatcher {
public:
    // Runs the event loop until Count boxes have been closed or the time is up.
    bool WaitFor(size_t Count, int TimeoutMs = 5000) {
        return WaitUntil([&] { return Shown.size() >= Count; },
                         std::chrono::milliseconds(TimeoutMs), ProcessingEvents);
    }

    std::vector<TShownBox> Shown;
    // The buttons to press, one per box in the order the boxes come. A box past the queue, or
    // one without the queued button, gets OK, or is rejected when it has no OK.
    std::deque<QMessageBox::StandardButton> Answers;

private:
    void Close(QMessageBox& Box) {
        Shown.push_back({Box.windowTitle(), Box.text(), Box.icon(), Box.standardButtons(),
                         Box.thread() == QApplication::instance()->thread(), Box.detailedText(),
                         Box.informativeText()});
        QMessageBox::StandardButton answer = QMessageBox::Ok;
        if (!Answers.empty()) {
            answer = Answers.front();
            Answers.pop_front();
        }
        if (QAbstractButton* button = Box.button(answer))
            button->click();
        else if (QAbstractButton* ok = Box.button(QMessageBox::Ok))
            ok->click();
    }

    TModalDriver<QMessageBox> Driver{[this](QMessageBox& Box) { Close(Box); },
                                     TModalDriver<QMessageBox>::TTimes::Every};
};
