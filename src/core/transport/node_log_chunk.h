#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <variant>

// The radio's debug output as a link delivers it.

// A piece of decoded debug text from a serial or TCP stream; it need not start or end at
// a line boundary.
struct NodeLogText {
    QString text;
    bool operator==(const NodeLogText&) const = default;
};

// One encoded `LogRecord` message from the Bluetooth LE log characteristic, still in
// wire form: the session decodes it.
struct NodeLogRecord {
    QByteArray bytes;
    bool operator==(const NodeLogRecord&) const = default;
};

using NodeLogChunk = std::variant<NodeLogText, NodeLogRecord>;

Q_DECLARE_METATYPE(NodeLogChunk)
