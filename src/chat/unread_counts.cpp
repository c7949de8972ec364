#include "chat/unread_counts.h"

#include "chat/chat_target.h"
#include "chat/read_marker.h"
#include "store/app_database.h"
#include "store/app_settings.h"
#include "store/live_sources.h"
#include "store/sql/live_query.h"

struct UnreadCounts::Entry {
    ChatTarget target;
    bool markKnown = false;
    std::optional<QDateTime> mark;
    std::optional<qint64> count;
    std::unique_ptr<LiveQuery> watch;
};

UnreadCounts::UnreadCounts(LiveSources& sources, AppSettings& settings, QObject* parent)
    : QObject(parent), _sources(sources), _settings(settings) {
    connect(&_sources, &LiveSources::databaseChanged, this, [this] { _rebindAll(true, false); });
    connect(&_sources, &LiveSources::mirrorActiveChanged, this, [this] { _rebindAll(false, true); });
    connect(&_settings, &AppSettings::readMarksChanged, this, &UnreadCounts::_onMarks);
}

UnreadCounts::~UnreadCounts() = default;

UnreadCounts::Entry& UnreadCounts::_entry(const QString& chatId) {
    auto found = _entries.find(chatId);
    if (found != _entries.end()) return *found.value();
    auto entry = std::make_shared<Entry>();
    entry->target = ChatTarget::parse(chatId);
    _entries.insert(chatId, entry);
    if (_settings.ready()) {
        entry->markKnown = true;
        entry->mark = storedReadMark(_settings, chatId);
        _watchCount(chatId, *entry);
    }
    return *entry;
}

std::optional<qint64> UnreadCounts::count(const QString& chatId) { return _entry(chatId).count; }

std::optional<qint64> UnreadCounts::known(const QString& chatId) const {
    const auto found = _entries.constFind(chatId);
    return found == _entries.constEnd() ? std::nullopt : found.value()->count;
}

std::optional<QDateTime> UnreadCounts::readMarker(const QString& chatId) const {
    return storedReadMark(_settings, chatId);
}

qint64 UnreadCounts::total(const QSet<QString>& chatIds) {
    qint64 sum = 0;
    for (const QString& id : chatIds) sum += count(id).value_or(0);
    return sum;
}

void UnreadCounts::_watchCount(const QString& chatId, Entry& entry) {
    entry.watch.reset();
    auto onCount = [this, chatId](const qint64& value) {
        auto found = _entries.find(chatId);
        if (found == _entries.end()) return;
        if (found.value()->count == value) return;
        found.value()->count = value;
        emit countChanged(chatId);
    };
    AppDatabase& db = _sources.database();
    if (entry.target.isDirect())
        entry.watch = db.watchDirectUnread(*entry.target.peer, entry.mark, this, onCount);
    else
        entry.watch = db.watchUnreadCount(entry.target.key, entry.mark, _sources.mirrorActive(), this, onCount);
}

void UnreadCounts::_onMarks() {
    if (!_settings.ready()) return;
    for (auto it = _entries.begin(); it != _entries.end(); ++it) {
        Entry& entry = *it.value();
        const std::optional<QDateTime> mark = storedReadMark(_settings, it.key());
        if (entry.markKnown && mark == entry.mark) continue;
        entry.markKnown = true;
        entry.mark = mark;
        // The old count stays on screen until the new one is read.
        _watchCount(it.key(), entry);
    }
}

void UnreadCounts::_rebindAll(bool clear, bool channelsOnly) {
    QStringList cleared;
    for (auto it = _entries.begin(); it != _entries.end(); ++it) {
        Entry& entry = *it.value();
        if (channelsOnly && entry.target.isDirect()) continue;
        if (clear && entry.count) {
            entry.count.reset();
            cleared.append(it.key());
        }
        if (entry.markKnown) _watchCount(it.key(), entry);
    }
    for (const QString& id : cleared) emit countChanged(id);
}
