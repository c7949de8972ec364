#pragma once

#include "store/tables/message.h"

#include <QString>

// The delivery state of a message as the chat shows it, from its acknowledgement state and
// proof:
// - sending: not yet settled (also every row that is not outgoing);
// - delivered: acknowledged, with no proof to check;
// - proven: acknowledged with a valid proof from the recipient;
// - forged: acknowledged, but the proof did not check out;
// - failed: refused, not acknowledged in time, or never handed to the mesh.
enum class Delivery { sending, delivered, proven, forged, failed };

Delivery deliveryOf(const Message& row);

// The tooltip of the delivery mark: "Отправляется", "Доставлено", "Нет подтверждения",
// "Ошибка: NO_ROUTE", ...
QString deliveryHint(const Message& row);
