#pragma once

#include "nodes/node_filter.h"

#include <QObject>

#include <optional>

class AppSettings;
class LiveSources;

// The filter and sort of the node list and the map, kept for the run, and its persistence: the
// stored filter (nodesFilter) is loaded once the settings have been read and again when another
// node database becomes active, and every later change is stored — without the search text,
// which never outlives the run. Changes made before the stored filter was read are not stored,
// and the loaded filter replaces them except for the search text. Writes are started and not
// waited for (a failed one is reported by the settings); the last one started wins.
class NodeFilterState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY filterChanged)
    Q_PROPERTY(bool active READ active NOTIFY filterChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)

public:
    NodeFilterState(LiveSources& sources, AppSettings& settings, QObject* parent = nullptr);

    const NodeFilter& filter() const { return _filter; }
    void setFilter(const NodeFilter& filter);
    QString query() const { return _filter.query; }
    void setQuery(const QString& query);
    bool active() const { return _filter.active(); }
    bool loaded() const { return _loaded; }

signals:
    void filterChanged();
    void loadedChanged();
    // The settings could not be read. `error`: what the user is told; `detail`: the failure's own
    // text, for the journal.
    void failed(const QString& error, const QString& detail);

private:
    void _load();
    void _apply();

    LiveSources& _sources;
    AppSettings& _settings;
    NodeFilter _filter;
    bool _loaded = false;
    int _generation = 0;
};
