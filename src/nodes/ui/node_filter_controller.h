#pragma once

#include "kit/context_link.h"

#include "nodes/node_filter.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>

class NodesContext;

// The node filter sheet: the shared node filter's sort, time, hops, source, roles and switches,
// each written back at once.
class NodeFilterController : public QObject, public ContextLink<NodesContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // "lastHeard", "name", "snr", "hops".
    Q_PROPERTY(QString sort READ sort WRITE setSort NOTIFY filterChanged)
    // -1: any time.
    Q_PROPERTY(int onlineHours READ onlineHours WRITE setOnlineHours NOTIFY filterChanged)
    // -1: any.
    Q_PROPERTY(int maxHops READ maxHops WRITE setMaxHops NOTIFY filterChanged)
    // "all", "radio", "mirror".
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY filterChanged)
    Q_PROPERTY(bool favoritesOnly READ favoritesOnly WRITE setFavoritesOnly NOTIFY filterChanged)
    Q_PROPERTY(bool encryptedOnly READ encryptedOnly WRITE setEncryptedOnly NOTIFY filterChanged)
    Q_PROPERTY(bool signedOnly READ signedOnly WRITE setSignedOnly NOTIFY filterChanged)
    Q_PROPERTY(bool hideMqtt READ hideMqtt WRITE setHideMqtt NOTIFY filterChanged)
    Q_PROPERTY(bool showIgnored READ showIgnored WRITE setShowIgnored NOTIFY filterChanged)
    Q_PROPERTY(bool noRoleChosen READ noRoleChosen NOTIFY filterChanged)
    Q_PROPERTY(bool active READ active NOTIFY filterChanged)
    // The role chips in the offered order: each with "role", "label" and "chosen".
    Q_PROPERTY(QVariantList roleChips READ roleChips NOTIFY roleChipsChanged)
    // The source choice is offered only while the mirror is active.
    Q_PROPERTY(bool mirrorActive READ mirrorActive NOTIFY mirrorActiveChanged)

public:
    explicit NodeFilterController(NodesContext* context = nullptr, QObject* parent = nullptr);

    QString sort() const;
    void setSort(const QString& name);
    int onlineHours() const;
    void setOnlineHours(int hours);
    int maxHops() const;
    void setMaxHops(int hops);
    QString source() const;
    void setSource(const QString& name);
    bool favoritesOnly() const { return _filter().favoritesOnly; }
    void setFavoritesOnly(bool on) { _change({.favoritesOnly = on}); }
    bool encryptedOnly() const { return _filter().encryptedOnly; }
    void setEncryptedOnly(bool on) { _change({.encryptedOnly = on}); }
    bool signedOnly() const { return _filter().signedOnly; }
    void setSignedOnly(bool on) { _change({.signedOnly = on}); }
    bool hideMqtt() const { return _filter().hideMqtt; }
    void setHideMqtt(bool on) { _change({.hideMqtt = on}); }
    bool showIgnored() const { return _filter().showIgnored; }
    void setShowIgnored(bool on) { _change({.showIgnored = on}); }
    bool noRoleChosen() const { return _filter().roles.empty(); }
    bool active() const;
    QVariantList roleChips() const { return _roleChips; }
    bool mirrorActive() const { return _mirrorActive; }

    Q_INVOKABLE void setRoleChosen(int role, bool chosen);
    Q_INVOKABLE void clearRoles();
    // Keeps the query and the sort; everything else back to its default, heard within 24 h.
    Q_INVOKABLE void reset();

signals:
    void filterChanged();
    void roleChipsChanged();
    void mirrorActiveChanged();

private:
    void contextSet() override;
    NodeFilter _filter() const;
    void _change(const NodeFilter::Changes& changes);
    void _refreshChips();
    void _refreshMirror();

    QVariantList _roleChips;
    bool _mirrorActive = false;
};
