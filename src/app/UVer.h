#pragma once
// UVer: the About box, with the product's name and version.
#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

// Created for one showing and freed after it. GUI thread only.
class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* Owner);

    // Every component is owned by the box.
    QLabel* Label1; // the product name, large
    QLabel* Label2; // the version, right of the name
    QLabel* Label3; // three lines below the name
    QLabel* Label4;
    QLabel* Label5;
    QFrame* Bevel1;       // the line above the button row
    QPushButton* BitBtn1; // OK: closes the box
};

// The About command: shows a TForm4 owned by Owner modally and frees it once it is closed.
void ShowAboutBox(QWidget* Owner);
