#pragma once

#include "nodes/traceroute_result.h"
#include "store/keyed_list_model.h"
#include "store/tables/traceroute_record.h"

#include <memory>

class Clock;
class LiveQuery;
class LiveSources;

// The traceroutes sent to one node: the 200 newest, newest first, each decoded for the own node
// number (0 until the radio has reported it, and decoded again when it does). Summaries age by the
// clock given.
class TracerouteHistoryModel : public KeyedListModel<TracerouteResult, qint64> {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    static constexpr int maxRows = 200;

    enum Role {
        IdRole = Qt::UserRole + 1,
        TargetRole,
        TimeRole,
        AnsweredRole,
        SummaryRole,
        ForwardHopsRole,  // node numbers from the own node to the target
        BackHopsRole,
    };
    Q_ENUM(Role)

    TracerouteHistoryModel(LiveSources& sources, quint32 target, const Clock& clock, QObject* parent = nullptr);
    ~TracerouteHistoryModel() override;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool ready() const { return _ready; }
    int count() const { return rowCount(); }

signals:
    void readyChanged();
    void countChanged();

protected:
    qint64 keyOf(const TracerouteResult& row) const override { return row.id; }

private:
    void _bind();
    void _apply();

    LiveSources& _sources;
    quint32 _target;
    const Clock& _clock;
    std::unique_ptr<LiveQuery> _watch;
    QList<TracerouteRecord> _records;
    bool _ready = false;
};

// The node numbers of the hops of a path, for the screens.
QVariantList hopNumbers(const QList<RouteHop>& hops);
