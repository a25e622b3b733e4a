#include "document/FileDialogs.h"
#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>

int RunFileDialog(QFileDialog& Dialog) {
    // A suggested name is selected, so that what the user types replaces it.
    if (auto* nameBox = Dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        nameBox->selectAll();
    const int result = Dialog.exec();
    for (const QLineEdit* box : Dialog.findChildren<QLineEdit*>())
        if (const QCompleter* completer = box->completer(); completer && completer->popup())
            completer->popup()->hide();
    return result;
}
