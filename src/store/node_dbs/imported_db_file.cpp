/*
 * Checks that a database file from elsewhere has exactly the program's own structure, and can copy
 * its rows into a fresh file. open() runs the checks while the connection opens. rebuild() runs
 * them on the source, creates the tables from the program's own statements, copies row by row and
 * puts the copy in the source's place. Both go from general to specific: entry types and file
 * integrity first, then tables, columns and keys.
 */
#include "store/node_dbs/imported_db_file.h"

#include "store/app_database.h"
#include "store/node_dbs/node_db_error.h"
#include "store/node_dbs/node_db_files.h"
#include "store/schema/schema.h"
#include "store/schema/schema_migration.h"
#include "store/sql/date_time_text.h"
#include "store/sql/sql_connection.h"
#include "store/sql/sql_quote.h"

#include <QFile>

#include <QSet>
#include <QStringList>

namespace {

// Throws for every mismatch, so callers see one kind of error whatever differed. Being noreturn,
// it lets the code after a check rely on it, for example on a column pointer not being null.
[[noreturn]] void _refuse() { throw NodeDbError::notOurDatabase(); }

// SQLite's own tables, which may exist beside the program's.
bool _isSqliteTable(const QString& name) {
    return name == QLatin1String("sqlite_sequence") || name == QLatin1String("sqlite_stat1") ||
           name == QLatin1String("sqlite_stat4");
}

// The table is an ordinary rowid table (not virtual, not WITHOUT ROWID, not STRICT).
void _checkTableKind(SqlConnection& c, const QString& table) {
    // Limited to the main schema because the list also covers temporary and attached ones. Virtual
    // tables and their shadow tables show a type other than "table".
    const QList<SqlRow> rows = c.query(
        QStringLiteral("SELECT type, wr, strict FROM pragma_table_list WHERE schema = 'main' AND name = ?"), {table});
    if (rows.size() != 1) _refuse();
    const SqlRow& row = rows.first();
    if (row.value(u"type").toString() != QLatin1String("table") || row.value(u"wr").toLongLong() != 0 ||
        row.value(u"strict").toLongLong() != 0) {
        _refuse();
    }
}

// Columns by name (files upgraded from older versions have their added columns last).
void _checkColumns(SqlConnection& c, const Schema::Table& table) {
    // table_xinfo also lists hidden and generated columns, which table_info leaves out, so they
    // cannot pass unnoticed.
    const QList<SqlRow> rows =
        c.query(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk, hidden FROM pragma_table_xinfo(?)"),
                {table.name});
    if (rows.size() != table.columns.size()) _refuse();
    QSet<QString> seen;
    for (const SqlRow& row : rows) {
        const QString name = row.value(u"name").toString();
        const Schema::Column* column = table.column(name);
        // With the counts equal, refusing unknown and repeated names also proves that no expected
        // column is missing.
        if (!column || seen.contains(name)) _refuse();
        seen.insert(name);
        const bool autoKey = column->constraint == Schema::Constraint::autoIncrementKey;
        const qsizetype keyIndex = table.primaryKey.indexOf(name);
        // SQLite reports the 1-based place in the primary key and 0 for other columns. indexOf()
        // gives -1 for a column outside the key, so +1 yields 0; the second column of a two-column
        // key yields 2.
        const qlonglong expectedPk = autoKey ? 1 : keyIndex + 1;
        if (row.value(u"type").toString().compare(column->type, Qt::CaseInsensitive) != 0 ||
            row.value(u"notnull").toLongLong() != (column->nullable ? 0 : 1) ||
            row.value(u"dflt_value").toString() != column->defaultValue ||
            row.value(u"pk").toLongLong() != expectedPk || row.value(u"hidden").toLongLong() != 0) {
            _refuse();
        }
    }
}

// Unique constraints, each as its column names joined by ",".
void _checkUniqueKeys(SqlConnection& c, const Schema::Table& table) {
    QSet<QString> expected;
    // Column order within a key matters, the order of the keys does not. Keys declared on a single
    // column join the same set, since SQLite reports both forms with origin "u".
    for (const QStringList& key : table.uniqueKeys) expected.insert(key.join(QLatin1Char(',')));
    for (const Schema::Column& column : table.columns) {
        if (column.constraint == Schema::Constraint::unique) expected.insert(column.name);
    }
    QSet<QString> found;
    const QList<SqlRow> indexes =
        c.query(QStringLiteral("SELECT name, \"unique\", origin, partial FROM pragma_index_list(?)"), {table.name});
    for (const SqlRow& index : indexes) {
        const QString origin = index.value(u"origin").toString();
        // Other origins are covered elsewhere: primary keys by the pk values in _checkColumns(),
        // indexes from CREATE INDEX by their SQL text in checkSchema().
        if (origin != QLatin1String("u")) continue;
        if (index.value(u"unique").toLongLong() != 1 || index.value(u"partial").toLongLong() != 0) _refuse();
        QStringList columns;
        for (const SqlRow& part : c.query(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"),
                                          {index.value(u"name").toString()}))
            columns.append(part.value(u"name").toString());
        found.insert(columns.join(QLatin1Char(',')));
    }
    if (found != expected) _refuse();
}

}  // namespace

std::unique_ptr<AppDatabase> ImportedDbFile::open(const QString& path) {
    Database::Options options;
    options.path = path;
    options.thread = Database::Thread::caller;
    options.onOpen = [](SqlConnection& c) {
        // The order matters: the restriction is set before the first query, stored views and
        // triggers are refused before the version check runs, and the schema is compared last, as
        // openCheck() left it.
        c.restrictToUntrustedFile();
        checkContent(c);
        SchemaMigration::openCheck(c);
        checkSchema(c);
    };
    return std::make_unique<AppDatabase>(std::make_unique<Database>(std::move(options)));
}

void ImportedDbFile::checkContent(SqlConnection& c) {
    // Refuses views and triggers. A trigger is SQL kept in the file that would run on the
    // program's own writes.
    if (c.queryOne(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type NOT IN ('table', 'index')"))) _refuse();
    // A sound file gives a single row with "ok"; otherwise the rows describe the problems found.
    const QList<SqlRow> check = c.query(QStringLiteral("PRAGMA quick_check"));
    if (check.size() != 1 || check.first().value(check.first().columns().first()).toString() != QLatin1String("ok"))
        _refuse();
}

void ImportedDbFile::checkSchema(SqlConnection& c) {
    const QList<SqlRow> entries = c.query(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master"));
    QSet<QString> tables;
    for (const SqlRow& entry : entries) {
        const QString type = entry.value(u"type").toString();
        const QString name = entry.value(u"name").toString();
        if (type == QLatin1String("table")) {
            if (_isSqliteTable(name)) continue;
            if (!Schema::allTables().contains(name) || tables.contains(name)) _refuse();
            tables.insert(name);
        } else if (type == QLatin1String("index")) {
            // Indexes SQLite makes for primary and unique keys have no SQL text of their own.
            if (name.startsWith(QLatin1String("sqlite_autoindex_")) && entry.isNull(u"sql")) continue;
            bool known = false;
            // The SQL text must match exactly, so an index under a known name but with other
            // columns or an added WHERE clause is refused.
            for (const Schema::Index& index : Schema::indexes())
                known = known || (index.name == name && index.sql == entry.value(u"sql").toString());
            if (!known) _refuse();
        } else {
            _refuse();
        }
    }
    // Catches a missing table. If the count fits but one table is not in tables(), the loop below
    // finds another one absent and refuses there.
    if (tables.size() != Schema::tables().size()) _refuse();
    for (const Schema::Table& table : Schema::tables()) {
        _checkTableKind(c, table.name);
        _checkColumns(c, table);
        _checkUniqueKeys(c, table);
    }
}

void ImportedDbFile::rebuild(const QString& path) {
    const QString rebuilt = path + QStringLiteral(".rebuilt");
    // Clears what an interrupted earlier run may have left under this name, so the copy starts
    // from an empty file.
    deleteDbFiles(rebuilt);
    try {
        {
            // Both connections live only in this inner block, so they are gone before the files
            // are deleted and renamed below.
            SqlConnection source(path);
            source.restrictToUntrustedFile();
            checkContent(source);
            // No version check comes first as in open(): a file that lacks the current tables or
            // columns is refused here.
            checkSchema(source);

            SqlConnection target(rebuilt);
            target.transaction([&](SqlConnection& out) {
                for (const QString& statement : Schema::createStatements()) out.exec(statement);
                out.exec(QStringLiteral("PRAGMA user_version = %1").arg(Schema::version));
                for (const Schema::Table& table : Schema::tables()) {
                    QStringList names;
                    QStringList marks;
                    for (const Schema::Column& column : table.columns) {
                        names.append(sqlquote::identifier(column.name));
                        marks.append(QStringLiteral("?"));
                    }
                    // Columns are named in the program's order, because an upgraded file may hold
                    // them in another one. ORDER BY rowid works since _checkTableKind() lets only
                    // rowid tables through.
                    const QString select = QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                               .arg(names.join(QStringLiteral(", ")), sqlquote::identifier(table.name));
                    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                               .arg(sqlquote::identifier(table.name), names.join(QStringLiteral(", ")),
                                                    marks.join(QStringLiteral(", ")));
                    for (const SqlRow& row : source.query(select)) {
                        QVariantList values;
                        values.reserve(table.columns.size());
                        for (const Schema::Column& column : table.columns) {
                            const QVariant value = row.value(column.name);
                            // SQLite does not hold a column to its declared type, so each date is
                            // checked by value: null passes, while a number or text that
                            // DateTimeText cannot read refuses the whole file.
                            if (column.dateTime && !value.isNull() &&
                                (value.typeId() != QMetaType::QString ||
                                 !DateTimeText::read(value.toString()).isValid()))
                                _refuse();
                            values.append(value);
                        }
                        out.exec(insert, values);
                    }
                }
                return 0;
            });
        }
        // QFile::rename() does not overwrite an existing file, so the old one has to go first.
        deleteDbFiles(path);
        if (!QFile::rename(rebuilt, path)) throw NodeDbError::notOurDatabase();
    } catch (const NodeDbError&) {
        // Errors that already are a NodeDbError keep their kind; anything else becomes "not our
        // database" below. In both cases the unfinished copy is removed first.
        deleteDbFiles(rebuilt);
        throw;
    } catch (...) {
        // A row that breaks a constraint, a value SQLite cannot take: not a database of ours.
        deleteDbFiles(rebuilt);
        _refuse();
    }
}

quint32 ImportedDbFile::ownNodeNumberOn(SqlConnection& c) {
    const std::optional<SqlRow> row = c.queryOne(QStringLiteral("SELECT my_node_num FROM my_node LIMIT 1"));
    // An empty table gets its own error: the structure is right, but the file does not say which
    // radio it belongs to.
    if (!row) throw NodeDbError::noNodeData();
    const QVariant value = row->value(u"my_node_num");
    // Only an INTEGER value counts: text and real numbers are refused.
    if (value.typeId() != QMetaType::LongLong) _refuse();
    const qlonglong number = value.toLongLong();
    // Checked before the cast, which would wrap: 4294967296 would turn into 0 and -1 into
    // 4294967295.
    if (number < 0 || number > 4294967295LL) _refuse();
    return quint32(number);
}
