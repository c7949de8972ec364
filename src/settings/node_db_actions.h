#pragma once

#include "store/keyed_list_model.h"
#include "store/node_dbs/node_db_entry.h"
#include "store/node_dbs/node_db_store.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QObject>

#include <optional>

class LiveSources;

// The node databases as the data page lists them (see NodeDbStore::list), in "db.nodes" order.
// Read again when the active node database changes and after an import or a deletion.
class NodeDbListModel : public KeyedListModel<NodeDbEntry, quint32> {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(QString error READ error NOTIFY readyChanged)

public:
    enum Role { NumRole = Qt::UserRole + 1, NameRole, BytesRole, ActiveRole };
    Q_ENUM(Role)

    NodeDbListModel(LiveSources& sources, NodeDbStore& store, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool ready() const { return _ready; }
    const QString& error() const { return _error; }
    Q_INVOKABLE void refresh();

signals:
    void readyChanged();

protected:
    quint32 keyOf(const NodeDbEntry& row) const override { return row.num; }

private:
    LiveSources& _sources;
    NodeDbStore& _store;
    int _generation = 0;
    bool _ready = false;
    QString _error;
};

// The data page's operations on the node databases and the application database: export,
// import and delete, each on the sources as they are at the moment it runs. Failures reach the
// caller with their ready-to-show text ("Открытую базу удалить нельзя", "Это не файл базы
// SQLite", ...); the list is read again only after a successful import or deletion.
class NodeDbActions : public QObject {
    Q_OBJECT
    Q_PROPERTY(NodeDbListModel* list READ list CONSTANT)

public:
    NodeDbActions(LiveSources& sources, NodeDbStore& store, QObject* parent = nullptr);

    NodeDbListModel* list() const { return _list; }

    [[nodiscard]] QFuture<QByteArray> exportApp();
    // Replaces the application settings (but "db.nodes") and the recent connections; gives the
    // number of settings taken over.
    [[nodiscard]] QFuture<int> importApp(const QByteArray& bytes);
    [[nodiscard]] QFuture<QByteArray> exportDb(quint32 nodeNum);
    // The imported node's number, or none when the question was answered no.
    [[nodiscard]] QFuture<std::optional<quint32>> importDb(const QByteArray& bytes, NodeDbStore::Question question);
    [[nodiscard]] QFuture<void> deleteDb(quint32 nodeNum);

private:
    LiveSources& _sources;
    NodeDbStore& _store;
    NodeDbListModel* _list = nullptr;
};

// The file name offered for an export made at `time`: "tarvolt-mesh-" + "app" (no node number),
// "mirror" (node 0) or the node id, "-", the local date as year-MM-dd, ".sqlite".
QString nodeDbExportName(std::optional<quint32> nodeNum, const QDateTime& time);
