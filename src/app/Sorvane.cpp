// The program: process-wide state first, then the application and its frame window.
#include "app/Application.h"
#include "app/main.h"
#include "audio/UOnsetu.h"
#include "edit/UClip.h"

int main(int argc, char** argv) {
    // Before any window: the source registry and the scratch buffer of clip drawing.
    TClipUnitScope ClipUnit;
    // The clipboard comes after the clip unit, so that it is freed before the sources its
    // entries refer to.
    TClipboardScope ClipboardUnit;

    TApplication Application(argc, argv);
    InstallOpenWarningBox();

    TForm1 Form1;
    Form1.show();
    return Application.exec();
}
