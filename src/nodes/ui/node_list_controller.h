#pragma once

#include "kit/context_link.h"

#include "nodes/node_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

class NodeFilterState;

class NodesContext;

// The node list page: the filtered list, its title with the counts, what it says instead of
// rows, and the search query and the filter's badge (the shared node filter).
class NodeListController : public QObject, public ContextLink<NodesContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(NodeListModel* nodes READ nodes CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY listChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY listChanged)
    Q_PROPERTY(QString error READ error NOTIFY listChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY listChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY filterChanged)
    Q_PROPERTY(bool filterActive READ filterActive NOTIFY filterChanged)

public:
    explicit NodeListController(NodesContext* context = nullptr, QObject* parent = nullptr);

    NodeListModel* nodes() const { return _nodes; }
    QString title() const;
    bool loading() const;
    QString error() const;
    // The failure's text once a reading failed (the first one too); else empty while the list
    // has rows or is still loading.
    QString emptyText() const;
    QString query() const;
    void setQuery(const QString& query);
    bool filterActive() const;

signals:
    void listChanged();
    void filterChanged();

private:
    void contextSet() override;
    NodeListModel* _nodes = nullptr;
    NodeFilterState* _filter = nullptr;
};
