/*
 * Builds the reason for a failed file step and carries it in an exception or to standard error.
 * Qt's file objects supply their own error text, while a TReplacingFile supplies a step and an
 * error number, which are brought into the same form.
 */
#include "settings/FileError.h"
#include "files/ReplacingFile.h"
#include "settings/SettingsTexts.h"
#include <QFileDevice>
#include <cstdio>
#include <cstring>
#include <utility>

EFileError::EFileError(const QString& Message, QString Reason)
    : std::runtime_error(Message.toStdString()), Why(std::move(Reason)) {}

QString FileFailureReason(const QString& Step, const QFileDevice& File) {
    return Step + QStringLiteral(": ") + File.errorString();
}

QString WriteFailureReason(const QFileDevice& File) {
    switch (File.error()) {
    case QFileDevice::OpenError:
        return FileFailureReason(FileCreateStep, File);
    case QFileDevice::RenameError:
    case QFileDevice::RemoveError:
    case QFileDevice::CopyError:
        return FileFailureReason(FileReplaceStep, File);
    // Any other error counts as the write step, even NoError, so this is meaningful only after a
    // failure.
    default:
        return FileFailureReason(FileWriteStep, File);
    }
}

QString ReplacingFailureReason(const TReplacingFile& File) {
    QString step;
    switch (File.FailedStep()) {
    case TReplacingFile::TStep::None:
        return {};
    case TReplacingFile::TStep::Create:
        step = FileCreateStep;
        break;
    case TReplacingFile::TStep::Write:
        step = FileWriteStep;
        break;
    case TReplacingFile::TStep::Replace:
        step = FileReplaceStep;
        break;
    }
    // Error number 0 marks a failure without a system error; strerror would describe it as
    // success, so a fixed text is used.
    const QString why = File.FailedError() == 0
                            ? NotARegularFile
                            : QString::fromLocal8Bit(std::strerror(File.FailedError()));
    return step + QStringLiteral(": ") + why;
}

// The conversions allocate and may throw; an exception leaving a noexcept function would end the
// program.
void LogFileFailure(const QString& Path, const QString& Reason) noexcept try {
    std::fprintf(stderr, "sorvane: %s: %s\n", Path.toLocal8Bit().constData(),
                 Reason.toLocal8Bit().constData());
} catch (...) {
    // Without memory for the line there is nothing left to write it with.
}
