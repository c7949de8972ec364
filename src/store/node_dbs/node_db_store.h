#pragma once

#include "store/node_dbs/node_db_entry.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class AppDatabase;
class SqlConnection;

// The node database files of one documents folder: listing them, exporting a copy of a node
// database or of the application database, importing one from the bytes of a file, and
// deleting one. The list of node databases and its order live in the setting "db.nodes" of
// the application database.
//
// The store holds the folder and the application database; it owns neither. Handles it opens
// on a file for one operation run SQLite on the calling thread and are closed when the
// operation ends, whether it succeeded or not. Statements on the active node database and on
// the application database run on their own threads. File reads, writes and renames, the checks
// and the rebuild of an imported file and the copy of a database that is not active run on a
// thread of Qt's global pool; file tests, sizes and deletions happen at once. Results arrive on
// the thread of this object (the UI thread); failures reach the futures: NodeDbError with a
// text ready to show, SqlError from SQLite.
//
// Temporary files: "export.tmp.sqlite" and "import.tmp.sqlite" in the folder, deleted with
// their companions before and after use, also when an operation fails.
class NodeDbStore : public QObject {
    Q_OBJECT

public:
    // Asked before an import replaces the existing database of a node: receives that node
    // number and answers true to replace. A failed or cancelled answer counts as no.
    using Question = std::function<QFuture<bool>(quint32 nodeNum)>;

    NodeDbStore(QString dir, AppDatabase& appDb, QObject* parent = nullptr);
    ~NodeDbStore() override;

    QString dir() const { return _dir; }
    // dir + "/" + "node_" + number + ".sqlite".
    QString path(quint32 nodeNum) const;

    // One entry per number of "db.nodes", in that order. A number other than the active one
    // whose file is missing is left out, and "db.nodes" is stored without it. The active
    // database is listed even before its file exists; its name is read through `activeDb`,
    // another one's through a handle opened for the moment (a file that cannot be read is
    // named by its node id).
    [[nodiscard]] QFuture<QList<NodeDbEntry>> list(quint32 activeNum, AppDatabase& activeDb);

    // The bytes of a consistent copy ("VACUUM INTO") of a node database; the active one is
    // copied through its open handle while it stays in use. A missing file of another node is
    // refused.
    [[nodiscard]] QFuture<QByteArray> exportDb(quint32 nodeNum, quint32 activeNum, AppDatabase& activeDb);
    // The bytes of a copy of the application database.
    [[nodiscard]] QFuture<QByteArray> exportApp();

    // Installs the node database in `bytes` and returns its node number, or none when the
    // question was answered no. The file must be an SQLite file of this program's schema with
    // an own-node record (see ImportedDbFile); the database of the active node cannot be
    // replaced. The question is asked only when that node already has a database (listed or
    // present as a file). A new number goes second in "db.nodes"; numbers that fall off the
    // list of five lose their files. A refused file changes nothing. `activeNum` tells the active
    // node at the moment it is asked: a radio may become active while the question is open, and
    // its database is never replaced.
    [[nodiscard]] QFuture<std::optional<quint32>> importDb(const QByteArray& bytes, std::function<quint32()> activeNum,
                                                           Question question);
    // Replaces every setting but "db.nodes" and every recent connection with those of the
    // application database in `bytes`, in one transaction; returns the number of settings taken
    // over. The file's own "db.nodes" is ignored.
    [[nodiscard]] QFuture<int> importApp(const QByteArray& bytes);

    // Deletes the files of a node database (with their companions), the secure-store entry of
    // its private key, and its entry in "db.nodes". The active database cannot be deleted.
    [[nodiscard]] QFuture<void> deleteDb(quint32 nodeNum, quint32 activeNum);

    // Throws NodeDbError "Это не файл базы SQLite" unless the bytes are at least 100 long and
    // begin with "SQLite format 3".
    static void checkSqlite(const QByteArray& bytes);
    // The display name of node `nodeNum` as the node database on `connection` knows it.
    static QString nameOn(SqlConnection& connection, quint32 nodeNum);

private:
    [[nodiscard]] QFuture<QList<quint32>> _order();
    [[nodiscard]] QFuture<void> _save(const QList<quint32>& list);
    qint64 _size(quint32 nodeNum) const;
    QString _nameOfFile(quint32 nodeNum);
    void _forgetKey(quint32 nodeNum);
    [[nodiscard]] QFuture<QByteArray> _readExport(QFuture<void> copied);
    QString _exportTemp() const;
    QString _importTemp() const;

    // Runs `action` on a handle opened directly on the node's file, linked to the application
    // database, and closes it again; a missing file is refused.
    template <class F>
    auto _with(quint32 nodeNum, F&& action);

    QString _dir;
    AppDatabase& _appDb;
};
