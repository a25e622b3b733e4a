#include "document/WindowPlacement.h"
#include <QGuiApplication>
#include <QRect>
#include <QScreen>

void CentreOnScreen(QWidget& Window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    // The native window tells the frame's size where the platform knows it before showing;
    // elsewhere the frame size is the client size and the centre is off by the border.
    Window.winId();
    QRect frame(QPoint(0, 0), Window.frameGeometry().size());
    frame.moveCenter(screen->availableGeometry().center());
    Window.move(frame.topLeft());
}
