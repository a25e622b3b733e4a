// The program: process-wide state and the hooks to the user first, then the application and
// its frame window.
#include "app/Application.h"
#include "app/ProgramUnits.h"
#include "app/main.h"

int main(int argc, char** argv) {
    TProgramUnits Units;
    TApplication Application(argc, argv);

    TForm1 Form1;
    Form1.RestorePlacement();
    Form1.show();
    // The toolkit has taken its own options out; every argument left names a file to open.
    // Taken as the bytes they are: arguments() would replace those that are not UTF-8.
    Form1.OpenNativeFilesLater({argv + 1, argv + argc});
    const int result = Application.exec();
    Form1.SavePlacement();
    return result;
}
