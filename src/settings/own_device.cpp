/*
 * Keeps the firmware version and decoded metadata in step with the row whose id is 0 in the
 * current database. The constructor and each databaseChanged run _bind, which replaces the watch;
 * its row and failure callbacks rewrite the fields, then emit changed.
 */
#include "settings/own_device.h"

#include "core/async/future_outcome.h"
#include "core/proto/wire.h"
#include "settings/stored_section.h"
#include "store/app_database.h"
#include "store/live_sources.h"
#include "store/sql/live_query.h"
#include "store/tables/my_node_table.h"

OwnDevice::OwnDevice(LiveSources& sources, QObject* parent) : QObject(parent), _sources(sources) {
    connect(&_sources, &LiveSources::databaseChanged, this, &OwnDevice::_bind);
    _bind();
}

OwnDevice::~OwnDevice() = default;

void OwnDevice::_bind() {
    // Ends the old watch before the new one is made; assignment alone would build the new one
    // first.
    _watch.reset();
    _watch = _sources.database().myNode().watchOne(
        SqlExpr(QStringLiteral("\"id\" = 0")), this,
        [this](const std::optional<MyNodeRecord>& row) {
            _ready = true;
            _firmware = row ? row->firmwareVersion : QString();
            // Cleared before decoding, so a failed parse leaves no metadata of an earlier row; the
            // firmware stays set beside the error.
            _metadata.reset();
            _error.clear();
            if (row && row->metadata) {
                try {
                    _metadata = fromBuffer<durazodaze::DeviceMetadata>(*row->metadata);
                } catch (...) {
                    _error = failureMessage(std::current_exception());
                }
            }
            emit changed();
        },
        [this](std::exception_ptr failure) {
            // Whatever was shown before is no longer known to hold.
            _ready = true;
            _firmware.clear();
            _metadata.reset();
            _error = failureMessage(failure);
            emit changed();
        });
}
