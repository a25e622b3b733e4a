// The frame's place on the desktop: restored from the settings file at start, kept there at
// the end, and on the first start a size that holds a document window whole.
#include "app/main.h"
#include "document/UEditForm.h"
#include "settings/SettingsFile.h"
#include <QMdiArea>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>
#include <exception>

void TForm1::RestorePlacement() {
    const QRect available = screen()->availableGeometry();
    if (const std::optional<TFramePlacement> placement = ReadFramePlacement()) {
        QRect geometry = placement->Geometry;
        // On a smaller screen, or one arranged otherwise, it stays whole and reachable.
        geometry.setSize(geometry.size().boundedTo(available.size()));
        if (!available.intersects(geometry)) geometry.moveTopLeft(available.topLeft());
        setGeometry(geometry);
        if (placement->Maximised) setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    const int border = 2 * MdiArea->frameWidth();
    const QSize need(std::max(width(), DocumentWindowSize.width() + border),
                     std::max(height(), DocumentWindowSize.height() + border +
                                            menuBar()->sizeHint().height() +
                                            ToolBar1->sizeHint().height()));
    // The window system's frame around it takes some of the area too.
    const QSize frame = frameGeometry().size() - size();
    resize(need.boundedTo(available.size() - frame));
    move(available.center() - QPoint(width() / 2, height() / 2));
}

void TForm1::SavePlacement() const noexcept {
    try {
        WriteFramePlacement({normalGeometry(), isMaximized()});
    } catch (const std::exception&) {
        // Already written to standard error; the program is ending, with nothing to ask.
    }
}
