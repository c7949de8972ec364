#pragma once

#include "nodes/node_filter.h"
#include "nodes/node_list_row.h"
#include "store/keyed_list_model.h"
#include "store/live_list_state.h"
#include "store/tables/node.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QTimer>

#include <deque>
#include <optional>

class Clock;
class LivePreset;
class LiveSources;
class NodeFilterState;
class NodeSettings;

// The nodes that the node list and the map show, in the list's order: the stored nodes (those
// known only from the mirror too while the mirror is active), less the mirror-only nodes heard
// with another modem preset than the own radio's, passed through the node filter, the area and
// the position rules. Recomputed when any of those or the own node number changes; each change
// reaches views as row inserts, removals, moves and changed rows.
//
// "Heard within the filter's hours" and the positions' ages count from the clock given.
//
// A new reading of the stored nodes is applied by what changed in it only: each changed node is
// tested alone and put in its sorted place (moved, inserted or taken out), and the rows no longer
// heard within the filter's hours go; the other rows are not looked at. Readings that arrive close
// together are applied at once, at most once a frame and at most maxChangesPerApply nodes a step,
// so a flood of new nodes costs the UI thread one short step a frame.
//
// The rows are handles on the nodes' values (see NodeListRow): a step of new rows shifts the
// rows below it by a few bytes each, not by whole nodes.
class NodeListModel : public KeyedListModel<NodeListRow, qint64> {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(QString error READ error NOTIFY readyChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY allNodesChanged)

public:
    enum Role {
        NumRole = Qt::UserRole + 1,
        NodeIdRole,
        LongNameRole,
        ShortNameRole,
        DeviceRoleRole,
        HwModelRole,
        LastHeardRole,
        SnrRole,
        RssiRole,
        HopsAwayRole,
        ViaMqttRole,
        FavoriteRole,
        IgnoredRole,
        OnRadioRole,
        OnMirrorRole,
        BatteryRole,
        VoltageRole,
        LatitudeRole,
        LongitudeRole,
        ModemPresetRole,
        HasPublicKeyRole,
        OwnRole,
    };
    Q_ENUM(Role)

    NodeListModel(LiveSources& sources, LivePreset& preset, NodeFilterState& filter, NodeSettings& settings,
                  const Clock& clock, QObject* parent = nullptr);
    ~NodeListModel() override;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool ready() const { return _live.ready(); }
    const QString& error() const { return _live.error(); }
    int count() const { return rowCount(); }
    int totalCount() const { return _all ? int(_all->size()) : 0; }
    // The clock the list's rules count from.
    const Clock& clock() const { return _clock; }
    // Every stored node the list starts from (before the preset rule and the filter).
    QList<Node> allNodes() const { return _all.value_or(QList<Node>()); }
    // The node a row shows, as the list applied it (0 <= row < count()).
    const Node& nodeAt(int row) const { return *rowAt(row); }
    // The nodes shown, in their order (a copy).
    QList<Node> shownNodes() const;
    // The row of a node; -1 when it is not shown.
    Q_INVOKABLE int rowOfNode(qint64 nodeNum) const;

    // The preset rule: a node heard on the radio always stays; one that is not is dropped when its
    // recorded preset and the own preset are both known and differ.
    static QList<Node> keepSamePreset(const QList<Node>& nodes, const std::optional<QString>& ownPreset);
    // The nodes heard on the radio, in their order: what the list starts from while the mirror
    // is not active.
    static QList<Node> onRadioOnly(const QList<Node>& nodes);

    // Recomputes the shown rows from the current sources.
    void refresh();

    // The longest time readings wait to be applied together.
    static constexpr int applyIntervalMs = 16;
    // The most changed and removed nodes applied in one step; more wait for the next step.
    static constexpr qsizetype maxChangesPerApply = 256;

signals:
    void readyChanged();
    void countChanged();
    // The stored nodes the list starts from changed (a new reading was applied).
    void allNodesChanged();
    // The shown rows were recomputed or changed.
    void nodesChanged();

protected:
    qint64 keyOf(const NodeListRow& row) const override { return row->num; }

private:
    // Takes the stored nodes as they are now, all of them.
    void _take();
    // Starts from these stored nodes (the earlier ones are let go).
    void _takeAll(const QList<Node>& stored);
    // Notes what the last reading of the stored nodes changed, to be applied with the readings
    // that follow it within the apply interval.
    void _note();
    // Notes one node's number, unless it waits already.
    void _noteNum(qint64 num);
    // Applies the noted changes.
    void _applyNoted();
    // Puts the changed nodes in their places and takes out the removed ones and those the
    // filter's hours no longer keep.
    void _applyChanges(const QList<NodeListRow>& changed, const QSet<qint64>& removed);
    // Whether the rule of the source and the preset keep a node in the list's start.
    bool _listed(const Node& node) const;
    // Filters and sorts all the nodes again.
    void _recompute();
    // The keys of the shown rows, from the rows.
    void _keyShownRows();
    // The row of a shown node, found by its key.
    int _rowOf(const NodeFilter::SortKey& key) const;
    // Where a node of this key stands among the rows, the row at `skip` left out (-1: none).
    int _placeOf(const NodeFilter::SortKey& key, int skip) const;

    LiveSources& _sources;
    LivePreset& _preset;
    NodeFilterState& _filter;
    NodeSettings& _settings;
    const Clock& _clock;
    std::optional<QList<Node>> _all;
    LiveListState _live;
    // Each shown row's key by its number, as its row reads now.
    QHash<qint64, NodeFilter::SortKey> _shown;
    // No shown row but the own node was heard before this (a lower bound): no row needs the
    // filter's hours tested again until they pass it.
    qint64 _oldestHeard = 0;
    // The numbers of the nodes changed or removed and not applied yet, each once, in the order
    // they were noted: each step takes its share from the front. (Taken from a hash's front
    // instead, every step would scan the buckets emptied by the steps before it: a backlog of
    // thousands would cost each step more the longer it is.)
    std::deque<qint64> _noted;
    QSet<qint64> _waiting;
    QTimer _applyTimer;
};
