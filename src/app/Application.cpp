#include "app/Application.h"
#include "document/MessageBoxes.h"
#include "view/PaintingThreads.h"
#include "view/UiFont.h"
#include <QLibraryInfo>
#include <exception>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Only the name: an explicit display name would be appended to every top-level
    // window's caption ("警告 — Sorvane") on X11, and the captions must stay exact.
    setApplicationName(ApplicationTitle);
    setFont(UiFont());
    LimitPaintingThreads();
    // Without the translation installed the toolkit speaks English; the program still runs.
    if (ToolkitTexts.load(QStringLiteral("qtbase_ja"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&ToolkitTexts);
}

bool TApplication::notify(QObject* Receiver, QEvent* Event) {
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
        return false;
    }
}
