#pragma once

#include <QString>
#include <QtGlobal>

// A notification decided for one answered traceroute.
struct TraceAlert {
    QString body;
    // The traceroutes row id.
    qint64 id = 0;
    QString title;

    bool operator==(const TraceAlert& other) const = default;
};
