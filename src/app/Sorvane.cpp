// The program: process-wide state first, then the application and its frame window.
#include "app/Application.h"
#include "app/main.h"
#include "audio/UOnsetu.h"

int main(int argc, char** argv) {
    // Before any window: the source registry and the scratch buffer of clip drawing.
    TClipUnitScope ClipUnit;
    // The clipboard (edit/UClip) is created here, after the clip unit, so that it is freed
    // before the sources its entries refer to.

    TApplication Application(argc, argv);
    InstallOpenWarningBox();

    TForm1 Form1;
    Form1.show();
    return Application.exec();
}
