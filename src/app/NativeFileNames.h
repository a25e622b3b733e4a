#pragma once
// File names as the system gives them: bytes, which need not be UTF-8. Qt's strings hold such
// a name only with its odd bytes replaced, so a name is kept as its bytes from where it comes
// in (the command line, a drop) and turned into text only to be shown.
#include <QList>
#include <QString>
#include <QUrl>
#include <string>
#include <vector>

// The bytes of the existing file that Qt shows as Name, as the open dialog gives it: the
// name's own encoding when that exists, else, part by part, the one entry of each folder that
// Qt shows as that part. The name's own encoding when there is no such file or more than one.
std::string NativeFileName(const QString& Name);
// Name made absolute from the working folder, without "." and ".." parts.
std::string AbsoluteNativeFileName(const std::string& Name);
// Name for a message: its bytes decoded, any that are not UTF-8 replaced.
QString DisplayFileName(const std::string& Name);
// The bytes of a local file's URL, undoing its percent-encoding; empty for another URL.
std::string NativeFileNameOf(const QUrl& Url);
