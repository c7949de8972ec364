/*
 * Holds the shared facts that screens bind to and signals their changes. The stored nodes are made
 * on demand: whichever of storedNodes() and holdStoredNodes() runs first decides whether their
 * first reading starts at once or waits.
 */
#include "store/live_sources.h"

#include "store/stored_nodes.h"

LiveSources::LiveSources(DatabaseGetter database, QObject* parent) : QObject(parent), _database(std::move(database)) {}

// The stored nodes are a child: they go with the sources.
LiveSources::~LiveSources() = default;

StoredNodes& LiveSources::storedNodes() {
    if (!_storedNodes) _storedNodes = new StoredNodes(*this, StoredNodes::FirstReading::now, this);
    return *_storedNodes;
}

void LiveSources::holdStoredNodes() {
    if (!_storedNodes) _storedNodes = new StoredNodes(*this, StoredNodes::FirstReading::held, this);
}

StoredNodes& LiveSources::askStoredNodes() {
    StoredNodes& stored = storedNodes();
    stored.read();
    return stored;
}

void LiveSources::setDatabaseChanged(quint32 activeNodeNum) {
    // Stored before the signal, so slots can read the new number. Unlike the setters below there
    // is no comparison: the handle may be new under the same number, and watchers must bind again.
    _activeNodeNum = activeNodeNum;
    emit databaseChanged();
}

void LiveSources::setMirrorActive(bool active) {
    if (active == _mirrorActive) return;
    _mirrorActive = active;
    emit mirrorActiveChanged(active);
}

void LiveSources::setOwnNodeNum(std::optional<quint32> nodeNum) {
    if (nodeNum == _ownNodeNum) return;
    _ownNodeNum = nodeNum;
    emit ownNodeNumChanged();
}

void LiveSources::setCanSend(bool canSend) {
    if (canSend == _canSend) return;
    _canSend = canSend;
    emit canSendChanged(canSend);
}
