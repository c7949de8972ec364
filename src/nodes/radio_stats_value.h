#pragma once

#include "nodes/radio_stats.h"

#include <QObject>

#include <memory>
#include <optional>

class LiveQuery;
class LiveSources;
class NodeListModel;

// The figures of the connection screen's status card: none while the radio has not reported its
// own node number (and after a disconnection); otherwise computed from the stored nodes and
// channel slots of the active node database, "recent" by the node list's clock.
class RadioStatsValue : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(int radioNodes READ radioNodes NOTIFY changed)
    Q_PROPERTY(int recentNodes READ recentNodes NOTIFY changed)
    Q_PROPERTY(int activeChannels READ activeChannels NOTIFY changed)
    Q_PROPERTY(QVariant battery READ battery NOTIFY changed)
    Q_PROPERTY(QVariant channelUtilization READ channelUtilization NOTIFY changed)
    Q_PROPERTY(QVariant airUtilTx READ airUtilTx NOTIFY changed)

public:
    RadioStatsValue(LiveSources& sources, NodeListModel& nodes, QObject* parent = nullptr);
    ~RadioStatsValue() override;

    const std::optional<RadioStats>& stats() const { return _stats; }
    bool available() const { return _stats.has_value(); }
    int radioNodes() const { return _stats ? _stats->radioNodes : 0; }
    int recentNodes() const { return _stats ? _stats->recentNodes : 0; }
    int activeChannels() const { return _stats ? _stats->activeChannels : 0; }
    QVariant battery() const;
    QVariant channelUtilization() const;
    QVariant airUtilTx() const;

signals:
    void changed();

private:
    void _bind();
    void _update();

    LiveSources& _sources;
    NodeListModel& _nodes;
    std::unique_ptr<LiveQuery> _watch;
    QList<MeshChannel> _channels;
    std::optional<RadioStats> _stats;
};
