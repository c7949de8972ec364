/*
 * Keeps a live copy of the channel rows by holding one watch and opening a new one whenever the
 * sources report another database.
 */
#include "config/ui/live_channels.h"

#include "store/app_database.h"
#include "store/live_sources.h"
#include "store/sql/live_query.h"

LiveChannels::LiveChannels(LiveSources& sources, QObject* parent) : QObject(parent), _sources(sources) {
    connect(&_sources, &LiveSources::databaseChanged, this, &LiveChannels::_bind);
    _bind();
}

LiveChannels::~LiveChannels() = default;

void LiveChannels::_bind() {
    _watch.reset();
    // Read before the reset: listeners are told of the return to unknown only if they had been
    // given rows.
    const bool wasKnown = _known;
    _known = false;
    _rows.clear();
    _watch = _sources.database().watchChannels(this, [this](const QList<MeshChannel>& rows) {
        _rows = rows;
        _known = true;
        emit changed();
    });
    if (wasKnown) emit changed();
}
