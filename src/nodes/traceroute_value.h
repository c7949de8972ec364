#pragma once

#include "nodes/traceroute_result.h"
#include "store/tables/traceroute_record.h"

#include <QObject>

#include <memory>
#include <optional>

class LiveQuery;
class LiveSources;

// One stored traceroute by its row id, decoded for the own node number (0 until known); none
// while there is no such row.
class TracerouteValue : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool exists READ exists NOTIFY changed)

public:
    TracerouteValue(LiveSources& sources, qint64 id, QObject* parent = nullptr);
    ~TracerouteValue() override;

    bool ready() const { return _ready; }
    bool exists() const { return _result.has_value(); }
    const std::optional<TracerouteResult>& result() const { return _result; }

signals:
    void changed();

private:
    void _bind();
    void _apply();

    LiveSources& _sources;
    qint64 _id;
    std::unique_ptr<LiveQuery> _watch;
    std::optional<TracerouteRecord> _record;
    std::optional<TracerouteResult> _result;
    bool _ready = false;
};
