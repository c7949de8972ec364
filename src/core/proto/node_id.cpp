#include "core/proto/node_id.h"

QString nodeIdString(quint64 nodeNum) {
    // A number above 32 bits gives more digits; the text is padded, never cut.
    return QStringLiteral("!") + QStringLiteral("%1").arg(nodeNum, 8, 16, QLatin1Char('0'));
}
