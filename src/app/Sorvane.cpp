// The program: process-wide state and the hooks to the user first, then the application and
// its frame window.
#include "app/Application.h"
#include "app/ProgramUnits.h"
#include "app/main.h"
#include "document/ErrorBarrier.h"
#include "files/RecoveryJournal.h"
#include <QStandardPaths>
#include <QTimer>

int main(int argc, char** argv) {
    TProgramUnits Units;
    TApplication Application(argc, argv);

    // Each document's work since its last command goes here, to be offered back after a crash.
    SetJournalFolder(
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString() +
        "/recovery");

    TForm1 Form1;
    // SIGTERM and the session's end close the program as Quit does.
    Form1.WatchForTheEnd();
    Form1.RestorePlacement();
    Form1.show();
    QTimer::singleShot(0, &Form1,
                       [&Form1] { RunShowingErrors([&Form1] { Form1.OfferRecovery(); }); });
    // The toolkit has taken its own options out; every argument left names a file to open.
    // Taken as the bytes they are: arguments() would replace those that are not UTF-8.
    Form1.OpenNativeFilesLater({argv + 1, argv + argc});
    const int result = Application.exec();
    Form1.SavePlacement();
    return result;
}
