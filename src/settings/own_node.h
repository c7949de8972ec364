#pragma once

#include "store/tables/node.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class LiveQuery;
class LiveSources;

// The own node's row in the active node database, while the radio has reported its own node
// number: none before (also after a disconnection and while a new connection has not reported
// itself yet), and none while the row does not exist.
class OwnNode : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool present READ present NOTIFY changed)
    Q_PROPERTY(qint64 num READ num NOTIFY changed)
    Q_PROPERTY(QString longName READ longName NOTIFY changed)
    Q_PROPERTY(QString shortName READ shortName NOTIFY changed)

public:
    explicit OwnNode(LiveSources& sources, QObject* parent = nullptr);
    ~OwnNode() override;

    const std::optional<Node>& node() const { return _node; }
    bool present() const { return _node.has_value(); }
    qint64 num() const { return _node ? _node->num : 0; }
    QString longName() const { return _node ? _node->longName : QString(); }
    QString shortName() const { return _node ? _node->shortName : QString(); }

signals:
    void changed();

private:
    void _bind();
    void _set(const std::optional<Node>& node);

    LiveSources& _sources;
    std::unique_ptr<LiveQuery> _watch;
    std::optional<Node> _node;
};
