// main: the frame window.
#include "app/main.h"
#include "app/Application.h"
#include "document/UiFont.h"
#include <QMdiArea>

TForm1::TForm1(QWidget* Parent) : QMainWindow(Parent), MdiArea(new QMdiArea(this)) {
    setWindowTitle(ApplicationTitle);
    setFont(UiFont());
    resize(715, 483);
    setCentralWidget(MdiArea);
}
