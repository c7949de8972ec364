#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The click payload of a traceroute notification: "trace:" + the traceroutes row id.
QString tracePayload(qint64 id);

// The traceroute id of a payload that is "trace:" followed by an integer; none for anything else
// (any other payload is a chat key).
std::optional<qint64> traceIdFromPayload(const QString& payload);
