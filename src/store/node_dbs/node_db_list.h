#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// The list of node databases kept in the setting "db.nodes": a JSON array of node numbers,
// the most recently used first, at most five after any change made here. The first number is
// the database made active at start-up.

inline constexpr qsizetype maxNodeDbs = 5;

// A change of the list: the numbers to keep (the new list) and the numbers that fell off it,
// whose database files the caller deletes.
struct NodeDbListChange {
    QList<quint32> keep;
    QList<quint32> drop;

    bool operator==(const NodeDbListChange& other) const = default;
};

// The node numbers of a stored list, in their order. None, empty text, text that is not JSON
// and any JSON value but an array give an empty list; array elements that are not whole
// numbers in 0…4294967295 are skipped; repeated numbers stay.
QList<quint32> parseNodeDbs(const std::optional<QString>& text);

// The list as the setting stores it: a JSON array without blanks ("[5,1,2]").
QString encodeNodeDbs(const QList<quint32>& list);

// The list after `nodeNum` became the database in use: `nodeNum` first, then every other
// element in its order; beyond five elements the rest is dropped.
NodeDbListChange useNodeDb(const QList<quint32>& list, quint32 nodeNum);

// The list after the database of `nodeNum` was imported: unchanged when the number is listed;
// otherwise it goes second, behind the database in use, and beyond five elements the rest is
// dropped.
NodeDbListChange insertImportedDb(const QList<quint32>& list, quint32 nodeNum);
