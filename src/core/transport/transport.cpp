#include "core/transport/transport.h"

Transport::Transport(QObject* parent) : QObject(parent) {
    qRegisterMetaType<NodeLogChunk>();
    _closedPromise.start();
    _closedFuture = _closedPromise.future();
}

// A transport dropped before its link ended leaves `closed` without a reason: the promise
// is then cancelled, and listeners see a finished future without a result.
Transport::~Transport() = default;

bool Transport::_finish(const QString& reason) {
    if (_reason) return false;
    _reason = reason;
    _closedPromise.addResult(reason);
    _closedPromise.finish();
    return true;
}

std::optional<QString> Transport::_oversizeError(const QByteArray& payload) {
    if (payload.size() <= maxFramePayload) return std::nullopt;
    return QStringLiteral("кадр слишком длинный: %1 байт (не больше %2)").arg(payload.size()).arg(maxFramePayload);
}
