/*
 * Converts the stored list of node databases to and from JSON text and computes how using or
 * importing a database changes it. These are pure functions on values: the caller loads the text,
 * saves the keep part and deletes the files of the drop part. Both kinds of change share one cut
 * to the maximum length.
 */
#include "store/node_dbs/node_db_list.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QStringList>

#include <cmath>

namespace {

// Keeps the first five elements and drops the rest.
NodeDbListChange _cut(QList<quint32> list) {
    NodeDbListChange change;
    if (list.size() <= maxNodeDbs) {
        change.keep = std::move(list);
        return change;
    }
    // Seven numbers 1 to 7 give keep 1 to 5 and drop 6 and 7.
    change.keep = list.mid(0, maxNodeDbs);
    change.drop = list.mid(maxNodeDbs);
    return change;
}

// A node number of the list: a whole number that fits an unsigned 32-bit node number. Other
// numbers could never name a node database file.
std::optional<quint32> _nodeNumber(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    // The range is tested before the cast, since converting an out-of-range double to quint32 is
    // undefined.
    if (!std::isfinite(number) || std::floor(number) != number || number < 0 || number > 4294967295.0)
        return std::nullopt;
    return quint32(number);
}

}  // namespace

QList<quint32> parseNodeDbs(const std::optional<QString>& text) {
    QList<quint32> list;
    if (!text || text->isEmpty()) return list;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return list;
    for (const QJsonValue& value : document.array()) {
        // Tests whether a number is present, not its value, so node 0 stays in the list.
        if (const std::optional<quint32> number = _nodeNumber(value)) list.append(*number);
    }
    return list;
}

QString encodeNodeDbs(const QList<quint32>& list) {
    QStringList numbers;
    numbers.reserve(list.size());
    for (quint32 number : list) numbers.append(QString::number(number));
    return QLatin1Char('[') + numbers.join(QLatin1Char(',')) + QLatin1Char(']');
}

NodeDbListChange useNodeDb(const QList<quint32>& list, quint32 nodeNum) {
    QList<quint32> next{nodeNum};
    for (quint32 number : list) {
        // Taking out the old place before the cut means that reusing a listed number in a full
        // list drops nothing: 7 on [5,1,7,2,3] gives [7,5,1,2,3].
        if (number != nodeNum) next.append(number);
    }
    return _cut(std::move(next));
}

NodeDbListChange insertImportedDb(const QList<quint32>& list, quint32 nodeNum) {
    // Returns without the cut, so a stored list longer than five keeps its length here.
    if (list.contains(nodeNum)) return NodeDbListChange{list, {}};
    QList<quint32> next;
    // Importing 9 into [5,1,2,3,4] gives keep [5,9,1,2,3] and drop [4]; into an empty list, 9
    // comes first.
    if (!list.isEmpty()) next.append(list.first());
    next.append(nodeNum);
    if (list.size() > 1) next.append(list.mid(1));
    return _cut(std::move(next));
}
