/*
 * Drives one report through its stages: _collect() fills _report once, and send() uploads it,
 * again after a failure if asked. Each step stores its result or error text first, then the stage,
 * then emits changed(), so a listener reads matching values.
 */
#include "report/report_flow.h"

#include "core/async/future_outcome.h"

#include <QException>

namespace {

// The text of a failure: the message of our own errors, else what the exception says.
template <class T>
std::optional<QString> failureText(const QFuture<T>& future) {
    // None means success. The callers below check this first, because result() on a failed future
    // throws.
    const std::exception_ptr failure = failureOf(future);
    if (!failure) return std::nullopt;
    return failureMessage(failure);
}

}  // namespace

ReportFlow::ReportFlow(Collect collect, std::optional<ReportUploader> uploader, QObject* parent)
    : QObject(parent), _collectReport(std::move(collect)), _uploader(std::move(uploader)) {
    // This runs inside the constructor, before anyone can connect to changed(), so a new listener
    // has to read the current stage itself.
    _collect();
}

void ReportFlow::_collect() {
    _stage = Stage::collecting;
    emit changed();
    QFuture<DiagnosticReport> collected;
    // The collector may throw before it returns a future; that ends in the same failed stage as a
    // future that fails.
    try {
        collected = _collectReport();
    } catch (const std::exception& e) {
        _errorText = QStringLiteral("не удалось собрать отчёт: ") + QString::fromUtf8(e.what());
        _stage = Stage::failed;
        emit changed();
        return;
    }
    whenFinished(collected, this, [this](QFuture<DiagnosticReport> done) {
        if (const std::optional<QString> failure = failureText(done)) {
            _errorText = QStringLiteral("не удалось собрать отчёт: ") + *failure;
            _stage = Stage::failed;
        } else {
            _report = done.result();
            // Measured once here, so that reading the property does not convert up to 2 MiB of
            // text each time.
            _journalBytes = _report->journalTail().toUtf8().size();
            _stage = Stage::ready;
        }
        emit changed();
    });
}

void ReportFlow::send(const QString& comment, const QString& contact) {
    if (!_report || !_uploader) return;
    // A retry starts without the old error text, while _report is left untouched for sending
    // again.
    _errorText.reset();
    _stage = Stage::sending;
    emit changed();
    const QFuture<QString> sent =
        _uploader->send(comment.trimmed(), contact.trimmed(), _report->sections(), _report->journalTail());
    whenFinished(sent, this, [this](QFuture<QString> done) {
        if (const std::optional<QString> failure = failureText(done)) {
            _errorText = *failure;
            _stage = Stage::failed;
        } else {
            _sentId = done.result();
            _stage = Stage::sent;
        }
        emit changed();
    });
}
