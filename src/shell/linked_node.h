#pragma once

#include "store/tables/node.h"

#include <QObject>

#include <memory>
#include <optional>

class LiveQuery;
class ProviderContainer;

// The node row of the radio the program is linked to: the radio's own node number, or while it
// has none the number of the active node database, so that the last radio is still named while
// disconnected. None for number 0 and while the row does not exist; follows every change of the
// row and every switch of the node database.
class LinkedNode : public QObject {
    Q_OBJECT

public:
    explicit LinkedNode(ProviderContainer& providers, QObject* parent = nullptr);
    ~LinkedNode() override;

    const std::optional<Node>& node() const { return _node; }
    quint32 number() const { return _num; }

signals:
    void changed();

private:
    void _rebind(bool force = false);
    void _set(const std::optional<Node>& node);

    ProviderContainer& _providers;
    quint32 _num = 0;
    std::unique_ptr<LiveQuery> _query;
    std::optional<Node> _node;
};
