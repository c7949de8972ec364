/*
 * Narrows wide numbers to the types of message fields, throwing before the cast when the value
 * does not fit.
 */
#include "core/proto/field_range.h"

#include <QString>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

[[noreturn]] void _refuse(const QString& value, const char* type) {
    throw std::invalid_argument(
        QStringLiteral("Value %1 is outside the range of %2").arg(value, QLatin1String(type)).toStdString());
}

}  // namespace

quint32 checkedUint32(qint64 value) {
    // Without the check 4294967296 would wrap to 0 and -1 to 4294967295.
    if (value < 0 || value > static_cast<qint64>(std::numeric_limits<quint32>::max())) {
        _refuse(QString::number(value), "uint32");
    }
    return static_cast<quint32>(value);
}

qint32 checkedInt32(qint64 value) {
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max()) {
        _refuse(QString::number(value), "int32");
    }
    return static_cast<qint32>(value);
}

float checkedFloat(double value) {
    // Only finite values are compared, as infinity would otherwise exceed the limit and be
    // refused.
    if (std::isfinite(value) && std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) {
        _refuse(QString::number(value, 'g', 17), "float");
    }
    return static_cast<float>(value);
}
