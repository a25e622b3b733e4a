#pragma once
// UKeika: the window that shows how far the saving of a mix has come, or the reading of a
// project's sources whole.
#include <QDialog>
#include <cstdint>
#include <functional>

class QCloseEvent;
class QHideEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QShowEvent;

// Visible from its creation until it is freed; the user cannot close it. While it is on
// screen the whole application shows the busy cursor. GUI thread only.
class TKeikaForm : public QDialog {
    Q_OBJECT
public:
    // Owned by the document that saves; shows itself, not modal. Caption says what is under
    // way (the saving of a mix by default).
    explicit TKeikaForm(QWidget* Owner, const QString& Caption = QString());
    // With a cancel button under the bar, which runs OnCancel: modal to the whole program, so
    // that the saving loop may let the event loop run for the button and nothing else can be
    // done meanwhile. Closing the window is still refused.
    TKeikaForm(QWidget* Owner, std::function<void()> OnCancel);
    // Hides first, so that the busy cursor goes with the window.
    ~TKeikaForm() override;

    // The bar takes Percent held within 0..100; the label shows Percent as given, followed by
    // "%", and is painted before this returns (the saving loop keeps the event loop waiting).
    void SetProgress(int32_t Percent);

    QLabel* Label1;                      // the percentage, top centre; owned by the window
    QProgressBar* ProgressBar1;          // 0..100, below the label; owned by the window
    QPushButton* CancelButton = nullptr; // under the bar, where the save can be cancelled

public slots:
    // Escape and the like end in reject(): refused like every other close request.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TKeikaForm(QWidget* Owner, const QString& Caption, std::function<void()> OnCancel);
    // Whether this window has the busy cursor set, so that it restores only its own.
    bool BusyCursorSet = false;
};
