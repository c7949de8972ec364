#pragma once

#include "store/keyed_list_model.h"
#include "store/live_list_state.h"
#include "store/tables/node.h"

#include <QList>

#include <optional>

class LivePreset;
class LiveSources;
class NodeFilterState;
class NodeSettings;

// The nodes that the node list and the map show, in the list's order: the stored nodes (those
// known only from the mirror too while the mirror is active), less the mirror-only nodes heard
// with another modem preset than the own radio's, passed through the node filter, the area and
// the position rules. Recomputed when any of those or the own node number changes; each change
// reaches views as row inserts, removals, moves and changed rows.
class NodeListModel : public KeyedListModel<Node, qint64> {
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
                  QObject* parent = nullptr);
    ~NodeListModel() override;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool ready() const { return _live.ready(); }
    const QString& error() const { return _live.error(); }
    int count() const { return rowCount(); }
    int totalCount() const { return _all ? int(_all->size()) : 0; }
    // Every stored node the list starts from (before the preset rule and the filter).
    QList<Node> allNodes() const { return _all.value_or(QList<Node>()); }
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

signals:
    void readyChanged();
    void countChanged();
    void allNodesChanged();
    // The shown rows were recomputed.
    void nodesChanged();

protected:
    qint64 keyOf(const Node& row) const override { return row.num; }

private:
    // Takes the stored nodes as they are now.
    void _take();

    LiveSources& _sources;
    LivePreset& _preset;
    NodeFilterState& _filter;
    NodeSettings& _settings;
    std::optional<QList<Node>> _all;
    LiveListState _live;
};
