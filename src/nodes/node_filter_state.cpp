/*
 * Keeps the current node filter in step with the stored one. Construction and each database change
 * start a load, which clears the loaded mark until the settings have been read. setFilter and
 * setQuery change the filter at once but write it only while that mark is set.
 */
#include "nodes/node_filter_state.h"

#include "core/async/future_outcome.h"
#include "store/app_settings.h"
#include "store/live_sources.h"

NodeFilterState::NodeFilterState(LiveSources& sources, AppSettings& settings, QObject* parent)
    : QObject(parent), _sources(sources), _settings(settings) {
    connect(&_sources, &LiveSources::databaseChanged, this, &NodeFilterState::_load);
    _load();
}

void NodeFilterState::_load() {
    const int generation = ++_generation;
    if (_loaded) {
        _loaded = false;
        emit loadedChanged();
    }
    onOutcome(_settings.loaded(), this, [this, generation](const std::exception_ptr& failure) {
        // A later load has raised the counter: when loads 1 and 2 overlap, the outcome of 1 is
        // dropped.
        if (generation != _generation) return;
        if (failure)
            emit failed(failureMessage(failure), failureDetail(failure));
        else
            _apply();
    });
}

void NodeFilterState::_apply() {
    NodeFilter loaded = NodeFilter::decode(_settings.nodesFilter());
    loaded.query = _filter.query;
    const bool differs = !(loaded == _filter);
    _filter = loaded;
    _loaded = true;
    if (differs) emit filterChanged();
    emit loadedChanged();
}

void NodeFilterState::setFilter(const NodeFilter& filter) {
    if (filter == _filter) return;
    const NodeFilter previous = _filter;
    _filter = filter;
    emit filterChanged();
    if (!_loaded) return;
    const QString text = filter.encode();
    // Equal encodings need no write, so a new search text alone stores nothing.
    if (text == previous.encode()) return;
    _settings.setNodesFilter(text);
}

void NodeFilterState::setQuery(const QString& query) {
    NodeFilter next = _filter;
    next.query = query;
    setFilter(next);
}
