/*
 * Declares a list model whose rows are told apart by endpoint kind and address and are renewed by
 * a live query that the model owns.
 */
#pragma once

#include "store/keyed_list_model.h"
#include "store/tables/recent_connection.h"

#include <memory>

class LiveQuery;
class LiveSources;

// The connection screen's recent endpoints: the five most recently used, newest first, from the
// application database (whichever node database is active).
class RecentConnectionsModel : public KeyedListModel<RecentConnection, QString> {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { KindRole = Qt::UserRole + 1, AddressRole, NameRole, NodeNumRole, LastUsedRole };
    Q_ENUM(Role)

    explicit RecentConnectionsModel(LiveSources& sources, QObject* parent = nullptr);
    // Defined in the .cpp, where LiveQuery is a complete type: the unique_ptr cannot delete it
    // from the forward declaration here.
    ~RecentConnectionsModel() override;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    bool ready() const { return _ready; }
    int count() const { return rowCount(); }

signals:
    void readyChanged();
    void countChanged();

protected:
    // The name is no part of the key, so a renamed endpoint keeps its row. Kind "tcp" and address
    // "host" give "tcp\nhost".
    QString keyOf(const RecentConnection& row) const override { return row.kind + QLatin1Char('\n') + row.address; }

private:
    void _bind();

    LiveSources& _sources;
    std::unique_ptr<LiveQuery> _watch;
    bool _ready = false;
};
