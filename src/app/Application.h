#pragma once
#include "app/AppTexts.h"
#include <QApplication>
#include <QTranslator>

// The application object. An error raised while an event is handled (a command, a timer, a
// queued call) ends at notify: its message is shown in a box and the program runs on with
// the next event; the rest of the failed command is not carried out.
class TApplication : public QApplication {
public:
    // Sets the title and the font of all windows, and has the toolkit's own texts (standard
    // buttons, file dialogs, the menus of text fields) in Japanese like the rest.
    TApplication(int& argc, char** argv);
    bool notify(QObject* Receiver, QEvent* Event) override;

private:
    QTranslator ToolkitTexts;
};
