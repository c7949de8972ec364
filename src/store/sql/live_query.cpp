/*
 * Ends a watch on destruction: the entry is marked dead under its post lock, then unregistered if
 * the core still exists.
 */
#include "store/sql/live_query.h"

#include "store/sql/database_core.h"

LiveQuery::LiveQuery(std::shared_ptr<LiveQueryEntry> entry, std::weak_ptr<DatabaseCore> core)
    : _entry(std::move(entry)), _core(std::move(core)) {}

LiveQuery::~LiveQuery() {
    {
        std::lock_guard lock(_entry->postMutex);
        _entry->alive.store(false);
    }
    if (auto core = _core.lock()) core->removeWatcher(_entry.get());
}
