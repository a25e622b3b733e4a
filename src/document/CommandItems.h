#pragma once
// A command's menu item: its caption, its picture from the image list and its click handler,
// which runs through the error barrier. The frame's and the documents' menus make theirs here.
#include "document/CommandIcons.h"
#include "document/ErrorBarrier.h"
#include <QAction>
#include <QMenu>
#include <QString>

// Appends the item to Menu; no picture for an ImageIndex below 0. GUI thread only.
template <typename T>
QAction* AddCommandItem(QMenu* Menu, const QString& Caption, int ImageIndex, T* Receiver,
                        void (T::*Click)()) {
    QAction* action = Menu->addAction(Caption);
    if (ImageIndex >= 0) action->setIcon(CommandIcon(ImageIndex));
    QObject::connect(action, &QAction::triggered, Receiver,
                     SlotShowingErrors([Receiver, Click] { (Receiver->*Click)(); }));
    return action;
}
