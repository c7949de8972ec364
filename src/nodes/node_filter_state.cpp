#include "nodes/node_filter_state.h"

#include "store/app_database.h"
#include "store/live_sources.h"
#include "store/tables/setting_keys.h"

NodeFilterState::NodeFilterState(LiveSources& sources, QObject* parent) : QObject(parent), _sources(sources) {
    connect(&_sources, &LiveSources::databaseChanged, this, &NodeFilterState::_load);
    _load();
}

void NodeFilterState::_load() {
    const int generation = ++_generation;
    if (_loaded) {
        _loaded = false;
        emit loadedChanged();
    }
    _sources.database()
        .getSetting(SettingKeys::nodesFilter)
        .then(this,
              [this, generation](const std::optional<QString>& stored) {
                  if (generation != _generation) return;
                  NodeFilter loaded = NodeFilter::decode(stored);
                  loaded.query = _filter.query;
                  const bool differs = !(loaded == _filter);
                  _filter = loaded;
                  _loaded = true;
                  if (differs) emit filterChanged();
                  emit loadedChanged();
              })
        .onFailed(this, [this](const std::exception& error) { emit failed(QString::fromUtf8(error.what())); });
}

void NodeFilterState::setFilter(const NodeFilter& filter) {
    if (filter == _filter) return;
    const NodeFilter previous = _filter;
    _filter = filter;
    emit filterChanged();
    if (!_loaded) return;
    const QString text = filter.encode();
    if (text == previous.encode()) return;
    _sources.database().setSetting(SettingKeys::nodesFilter, text).onFailed(this, [this](const std::exception& error) {
        emit failed(QString::fromUtf8(error.what()));
    });
}

void NodeFilterState::setQuery(const QString& query) {
    NodeFilter next = _filter;
    next.query = query;
    setFilter(next);
}
