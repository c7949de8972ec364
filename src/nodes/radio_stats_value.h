#pragma once

#include "nodes/instant.h"
#include "nodes/radio_stats.h"

#include <QHash>
#include <QObject>

#include <memory>
#include <optional>
#include <set>

class Clock;
class LiveQuery;
class LiveSources;
class StoredNodes;

// The figures of the connection screen's status card: none while the radio has not reported its
// own node number (and after a disconnection); otherwise computed from the stored nodes and
// channel slots of the active node database, as RadioStats::of over the nodes the node list starts
// from gives them, "recent" by the program's clock.
//
// The nodes are followed by what each reading of the stored nodes changed, never counted again
// all: the nodes heard on the radio are kept with their instants in order, so the count of those
// heard recently moves with the clock by the nodes that crossed its limit since.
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
    RadioStatsValue(LiveSources& sources, const Clock& clock, QObject* parent = nullptr);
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
    // Applies what the last reading of the stored nodes changed.
    void _follow();
    void _put(const Node& node);
    void _drop(qint64 num);
    // Counts the nodes heard at or after `limit` from now on.
    void _limitHeard(Instant limit);
    void _update();

    LiveSources& _sources;
    const Clock& _clock;
    StoredNodes& _stored;
    std::unique_ptr<LiveQuery> _watch;
    QList<MeshChannel> _channels;
    // The stored nodes heard on the radio, with the instant each was last heard (none: never).
    QHash<qint64, std::optional<Instant>> _onRadio;
    // The instants of those that were heard, and how many of them are at or after `_heardLimit`.
    std::multiset<Instant> _heard;
    Instant _heardLimit = Instant::min();
    int _heardSince = 0;
    std::optional<RadioStats> _stats;
};
