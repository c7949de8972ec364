/*
 * Keeps one stored traceroute decoded and current. A watch on its row delivers the record, and
 * decoding runs again when either the record or the own node number changes.
 */
#include "nodes/traceroute_value.h"

#include "store/app_database.h"
#include "store/live_sources.h"
#include "store/sql/live_query.h"
#include "store/tables/traceroutes_table.h"

TracerouteValue::TracerouteValue(LiveSources& sources, qint64 id, QObject* parent)
    : QObject(parent), _sources(sources), _id(id) {
    connect(&_sources, &LiveSources::databaseChanged, this, &TracerouteValue::_bind);
    connect(&_sources, &LiveSources::ownNodeNumChanged, this, &TracerouteValue::_apply);
    _bind();
}

TracerouteValue::~TracerouteValue() = default;

void TracerouteValue::_bind() {
    // Without this the old watch would live on until the assignment below, after the new one had
    // been made.
    _watch.reset();
    _watch =
        _sources.database().traceroutes().watchOne(SqlExpr(QStringLiteral("\"id\" = ?"), {QVariant(qlonglong(_id))}),
                                                   this, [this](const std::optional<TracerouteRecord>& row) {
                                                       _record = row;
                                                       _ready = true;
                                                       _apply();
                                                   });
}

void TracerouteValue::_apply() {
    // The own number can change before the watch first reports; a signal then would announce a
    // value that is not loaded yet.
    if (!_ready) return;
    _result =
        _record ? std::optional<TracerouteResult>(TracerouteResult::parse(*_record, _sources.ownNodeNum().value_or(0)))
                : std::nullopt;
    emit changed();
}
