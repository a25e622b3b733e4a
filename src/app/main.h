#pragma once
#include <QMainWindow>

class QMdiArea;

// The frame window: the main window and the parent of every document window.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* Parent = nullptr);

    QMdiArea* MdiArea; // the client area the document windows live in; owned by the frame
};
