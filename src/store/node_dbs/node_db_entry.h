#pragma once

#include <QString>
#include <QtGlobal>

// One node database as the data page lists it.
struct NodeDbEntry {
    // It is the database now in use.
    bool active = false;
    // Size of the database file plus its "-wal" file, in bytes.
    qint64 bytes = 0;
    // Display name: the node's long name, else its short name, followed by " (" + node id + ")";
    // the node id alone when neither is known; "Без ноды (только зеркало)" for node 0.
    QString name;
    quint32 num = 0;

    bool operator==(const NodeDbEntry& other) const = default;
};
