/*
 * Turns the stored acknowledgement state and proof of a message row into the mark and the Russian
 * tooltip of the chat; the tooltip consults deliveryOf only for acknowledged rows, so both judge a
 * proof alike.
 */
#include "mesh/delivery.h"

#include "core/proto/enum_values.h"
#include "core/proto/messages.h"

Delivery deliveryOf(const Message& row) {
    switch (row.ackState) {
        case AckState::none:
        case AckState::pending:
            return Delivery::sending;
        case AckState::acked:
            // Only these two verdicts change the mark: a row without a proof, or with another
            // status, matches neither and stays plain delivered.
            if (row.ackProof == durazodaze::MeshPacket_AckProofStatus_ACK_PROOF_VALID) return Delivery::proven;
            if (row.ackProof == durazodaze::MeshPacket_AckProofStatus_ACK_PROOF_INVALID) return Delivery::forged;
            return Delivery::delivered;
        case AckState::failed:
        case AckState::timeout:
        case AckState::notSent:
            return Delivery::failed;
    }
    // Reached by a state that no case above names; it reads as not yet settled.
    return Delivery::sending;
}

QString deliveryHint(const Message& row) {
    switch (row.ackState) {
        case AckState::none:
        case AckState::pending:
            return QStringLiteral("Отправляется");
        case AckState::failed: {
            // A failed row may lack an error code and then counts as 0. A number without a
            // matching Routing_Error is shown as the bare number.
            const qint64 number = row.ackError.value_or(0);
            const auto error = valueOf<durazodaze::Routing_Error>(number);
            return QStringLiteral("Ошибка: ") + (error ? enumName(*error) : QString::number(number));
        }
        case AckState::timeout:
            return QStringLiteral("Нет подтверждения");
        case AckState::notSent:
            return QStringLiteral("Не отправлено");
        case AckState::acked:
            break;
    }
    switch (deliveryOf(row)) {
        case Delivery::proven:
            return QStringLiteral("Доставлено, подтверждено получателем");
        case Delivery::forged:
            return QStringLiteral("Подтверждение не прошло проверку — возможна подделка");
        default:
            return QStringLiteral("Доставлено");
    }
}
