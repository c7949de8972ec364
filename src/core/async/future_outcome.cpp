/*
 * Builds an already completed future and turns a caught failure into text, either for the user or
 * as raw text for the journal.
 */
#include "core/async/future_outcome.h"

OperationInterrupted::OperationInterrupted() : std::runtime_error("операция прервана") {}

QFuture<void> readyFuture() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

QString failureMessage(const std::exception_ptr& failure) {
    if (!failure) return {};
    try {
        // Rethrowing lets the handlers select by type; ExplainedFailure comes first, since an
        // error that also derives from std::exception would otherwise show its what().
        std::rethrow_exception(failure);
    } catch (const ExplainedFailure& error) {
        return error.userMessage();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("неизвестная ошибка");
    }
}

QString failureDetail(const std::exception_ptr& failure) {
    if (!failure) return {};
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("неизвестная ошибка");
    }
}
