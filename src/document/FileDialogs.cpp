#include "document/FileDialogs.h"
#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>

int RunFileDialog(QFileDialog& Dialog) {
    const int result = Dialog.exec();
    for (const QLineEdit* box : Dialog.findChildren<QLineEdit*>())
        if (const QCompleter* completer = box->completer(); completer && completer->popup())
            completer->popup()->hide();
    return result;
}
