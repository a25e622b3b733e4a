#pragma once
// A file the program writes that could not be written: the fixed message the user reads and
// the reason (which step failed, and the system's own words), which the error box shows as
// its detail and standard error keeps.
#include <QString>
#include <stdexcept>

class QFileDevice;
class TReplacingFile;

class EFileError : public std::runtime_error {
public:
    EFileError(const QString& Message, QString Reason);
    const QString& Reason() const noexcept { return Why; }

private:
    QString Why;
};

// The reason of a failed step on File: "Step: the file's error text".
QString FileFailureReason(const QString& Step, const QFileDevice& File);
// The reason of a failed write of File, the step named by the kind of its error: making the
// file, writing it, or putting it in place of the old one.
QString WriteFailureReason(const QFileDevice& File);

// The reason a TReplacingFile failed, in the same form; empty when it has not failed.
QString ReplacingFailureReason(const TReplacingFile& File);

// Writes "sorvane: <Path>: <Reason>" to standard error.
void LogFileFailure(const QString& Path, const QString& Reason) noexcept;
