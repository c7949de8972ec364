/*
 * Mirrors one configuration row, found by its key, as bytes and as the value its kind calls for.
 * _bind sets up the watch at construction and after each database switch; a delivered row goes to
 * _apply and a failed read to _fail. Both end in changed, except that _apply stays silent when
 * nothing is new.
 */
#include "settings/stored_section.h"

#include "core/async/future_outcome.h"
#include "core/proto/wire.h"
#include "store/app_database.h"
#include "store/live_sources.h"
#include "store/sql/live_query.h"
#include "store/tables/config_blob.h"
#include "store/tables/config_blobs_table.h"

StoredSection::StoredSection(LiveSources& sources, Kind kind, const QString& key, QObject* parent)
    : QObject(parent), _sources(sources), _kind(kind), _key(key) {
    connect(&_sources, &LiveSources::databaseChanged, this, &StoredSection::_bind);
    _bind();
}

StoredSection::~StoredSection() = default;

void StoredSection::_bind() {
    _watch.reset();
    _watch = _sources.database().configBlobs().watch(
        _key, this,
        [this](const std::optional<ConfigBlob>& row) {
            _apply(row ? std::optional<QByteArray>(row->data) : std::nullopt);
        },
        [this](std::exception_ptr failure) { _fail(failureMessage(failure)); });
}

void StoredSection::_fail(const QString& error) {
    // The row could not be read at all: whatever was shown before is no longer known to hold.
    _ready = true;
    _bytes.reset();
    _config.reset();
    _module.reset();
    _text.reset();
    _failed = true;
    // present() recognises an error by its text not being empty, so a failure without a message
    // gets a general one.
    _error = error.isEmpty() ? QStringLiteral("неизвестная ошибка") : error;
    emit changed();
}

// The first delivery passes the check below even for an absent row, because _ready is still false,
// so listeners learn that the read is done.
void StoredSection::_apply(const std::optional<QByteArray>& bytes) {
    // The same bytes again change nothing, unless the last read failed.
    if (_ready && bytes == _bytes && !_failed) return;
    _failed = false;
    _ready = true;
    // Kept even when decoding fails, so the same unreadable bytes delivered again cause no second
    // signal.
    _bytes = bytes;
    _config.reset();
    _module.reset();
    _text.reset();
    _error.clear();
    if (bytes) {
        try {
            switch (_kind) {
                case Kind::config:
                    _config = fromBuffer<durazodaze::Config>(*bytes);
                    break;
                case Kind::module:
                    _module = fromBuffer<durazodaze::ModuleConfig>(*bytes);
                    break;
                case Kind::text:
                    _text = QString::fromUtf8(*bytes);
                    break;
            }
        } catch (const std::exception& e) {
            _error = QString::fromUtf8(e.what());
        }
    }
    emit changed();
}
