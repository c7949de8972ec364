#pragma once

#include "nodes/node_filter_state.h"
#include "nodes/node_list_model.h"
#include "nodes/traceroute_history_model.h"
#include "store/tables/node.h"

#include <QtQml/qqmlregistration.h>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QVariant>

#include <functional>
#include <optional>

class ProviderContainer;
class QJSEngine;
class QQmlEngine;
class TracerouteHistoryModel;

// What the node screens read and do: the node list with its filter and row layout, one node's
// facts for its page, the per-node commands with the texts of their outcomes, traceroutes and
// telemetry summaries. Each value is a plain map for QML; `revision` goes up whenever a node row,
// the own node, the ability to send or a node setting changes, so bindings that read it are
// re-read. A binding must use the value it reads (`NodesUi.revision >= 0 ? NodesUi.node(n) : ({})`):
// the compiled bindings drop a read whose value is thrown away, as in a comma expression, and the
// dependency with it.
class NodesUi : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(NodeListModel* nodes READ nodes CONSTANT)
    Q_PROPERTY(NodeFilterState* filter READ filter CONSTANT)
    Q_PROPERTY(bool canSend READ canSend NOTIFY revisionChanged)
    Q_PROPERTY(bool mirrorActive READ mirrorActive NOTIFY revisionChanged)
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(int filterRevision READ filterRevision NOTIFY filterChanged)
    Q_PROPERTY(QString listTitle READ listTitle NOTIFY listChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY listChanged)

public:
    // The container of the run; without one (controller tests of other screens) every list is
    // empty and every command refused.
    static void setProviders(ProviderContainer* providers);
    static ProviderContainer* providers();

    explicit NodesUi(QObject* parent = nullptr);
    static NodesUi* create(QQmlEngine* engine, QJSEngine* script);

    NodeListModel* nodes() const;
    NodeFilterState* filter() const;
    bool canSend() const;
    bool mirrorActive() const;
    int revision() const { return _revision; }
    int filterRevision() const { return _filterRevision; }
    QString listTitle() const;
    QString emptyText() const;

    // ---- Node list rows ---------------------------------------------------------------------
    // One row of the list: title, firstLine, lastHeard, recent, hops, position, snrText, snrColor,
    // rssiText, rssiColor, mqtt, keyMark ("" / "ok" / "none" / "mismatch"), unmessagable,
    // mirrorOnly, ignored, favorite, shortName.
    Q_INVOKABLE QVariantMap row(double nodeNum) const;
    // The number of the first node of the filtered list; -1 with none.
    Q_INVOKABLE double firstShownNode() const;

    // ---- Row layout ---------------------------------------------------------------------------
    // Each field with its name, label and whether rows show it.
    Q_INVOKABLE QVariantList layoutFields() const;
    Q_INVOKABLE void setFieldShown(const QString& name, bool shown);

    // ---- Filter -------------------------------------------------------------------------------
    Q_INVOKABLE QString sortName() const;
    Q_INVOKABLE void setSort(const QString& name);
    Q_INVOKABLE int onlineHours() const;  // -1: any time
    Q_INVOKABLE void setOnlineHours(int hours);
    Q_INVOKABLE int maxHops() const;  // -1: any
    Q_INVOKABLE void setMaxHops(int hops);
    Q_INVOKABLE QString sourceName() const;
    Q_INVOKABLE void setSource(const QString& name);
    // The role chips: role number and label, in the offered order.
    Q_INVOKABLE QVariantList roleChips() const;
    Q_INVOKABLE bool roleChosen(double role) const;
    Q_INVOKABLE bool noRoleChosen() const;
    Q_INVOKABLE void setRoleChosen(double role, bool chosen);
    Q_INVOKABLE void clearRoles();
    // "favoritesOnly", "encryptedOnly", "signedOnly", "hideMqtt", "showIgnored".
    Q_INVOKABLE bool flag(const QString& name) const;
    Q_INVOKABLE void setFlag(const QString& name, bool on);
    // Keeps the query and the sort; everything else back to its default, heard within 24 h.
    Q_INVOKABLE void resetFilter();

    // ---- One node -----------------------------------------------------------------------------
    // The facts of the node page; "exists" false when there is no such row.
    Q_INVOKABLE QVariantMap node(double nodeNum) const;
    // The "Сведения" pairs: label, value.
    Q_INVOKABLE QVariantList details(double nodeNum) const;
    // The hardware card: title, name, description, pictures; empty without a catalogue entry.
    Q_INVOKABLE QVariantMap board(double model) const;
    // What the node's commands may do now: traceroute, nodeInfo, exchangePosition, favorite,
    // deleteShown, ownCard, ownBroadcast, ownPosition, write (a direct chat may be opened).
    Q_INVOKABLE QVariantMap actions(double nodeNum) const;
    // Whether the page asks the mirror for the node's details (another node known to the mirror
    // without a firmware version), and the request itself: one fetch at a time per node, merged
    // into the node database; failures change nothing.
    Q_INVOKABLE bool wantsMirrorDetail(double nodeNum) const;
    Q_INVOKABLE void fetchMirrorDetail(double nodeNum);
    Q_INVOKABLE QString note(double nodeNum) const;
    Q_INVOKABLE void setNote(double nodeNum, const QString& text);
    Q_INVOKABLE bool muted(double nodeNum) const;
    Q_INVOKABLE void setMuted(double nodeNum, bool muted);
    Q_INVOKABLE void copy(const QString& text) const;
    // The dark modules of a QR code of the text, row by row; "size" the modules per side.
    Q_INVOKABLE QVariantMap qrCode(const QString& text) const;

    // Runs a command and reports its toast with actionFinished: "traceroute", "nodeInfo",
    // "exchangePosition", "favorite" (value: on), "ignore" (value: on), "remove",
    // "broadcastNodeInfo", "broadcastPosition", "telemetry" (value: kind name), "localStats".
    Q_INVOKABLE void run(const QString& action, double nodeNum, const QVariant& value = QVariant());

    // ---- Traceroutes --------------------------------------------------------------------------
    Q_INVOKABLE TracerouteHistoryModel* traceHistory(double nodeNum) const;
    // The summary of a history row at now.
    Q_INVOKABLE QString traceSummaryAt(double id, double nodeNum) const;
    // One traceroute: exists, title, line, answered, forward, back (hops: name, placed, snr).
    Q_INVOKABLE QVariantMap traceroute(double id) const;
    // Whether a traceroute of the node is still waiting for its answer.
    Q_INVOKABLE bool tracePending(double nodeNum) const;
    // "dd.MM HH:mm".
    Q_INVOKABLE static QString dateTimeText(const QDateTime& time);
    // The long name, else the short name, else the node id text.
    Q_INVOKABLE QString longName(double nodeNum) const;

    // ---- Telemetry summary --------------------------------------------------------------------
    // One entry per kind with samples: kind, title, age.
    Q_INVOKABLE QVariantList telemetryKinds(double nodeNum) const;

    // A runner that tests give in place of the commands: the action is run and its outcome
    // (confirmed or the failure text) handed back.
    struct Outcome {
        bool confirmed = false;
        QString failure;
    };
    static QString outcomeToast(const Outcome& outcome, const QString& successText);

signals:
    void revisionChanged();
    void filterChanged();
    void listChanged();
    // A command finished; its toast text.
    void actionFinished(const QString& text);

private slots:
    void _onFollowed();

private:
    void _rebuildIndex();
    void _bump();
    std::optional<Node> _node(quint32 nodeNum) const;
    void _change(const NodeFilter::Changes& changes);

    // Values read by the views whose changes bump the revision.
    void _follow(QObject* value, const char* signal) const;
    mutable QSet<QObject*> _followed;

    QHash<quint32, Node> _byNum;
    QSet<quint32> _mirrorFetches;  // running
    int _revision = 0;
    int _filterRevision = 0;
};
