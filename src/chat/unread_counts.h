#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class LiveQuery;
class AppSettings;
class LiveSources;

// The number of unread incoming messages of each chat, by chat id, and their total over a set of
// chat ids. A chat's count is watched from its first request for the rest of the run.
//
// A message is unread when it is incoming and received after the chat's read marker (the setting
// "chat.read." + key or "dm.read." + peer, ISO-8601 local time); without a marker every incoming
// message is unread. Channel chats count messages known only from the mirror while the mirror
// is active. A count has no value until the settings and the first count have been read; the
// total counts such a chat as 0.
class UnreadCounts : public QObject {
    Q_OBJECT

public:
    UnreadCounts(LiveSources& sources, AppSettings& settings, QObject* parent = nullptr);
    ~UnreadCounts() override;

    // The count of a chat; none until known. Starts watching the chat.
    std::optional<qint64> count(const QString& chatId);
    // The count as known now, without starting a watch.
    std::optional<qint64> known(const QString& chatId) const;
    // The chat's read marker: none without one, and while settings are not read.
    std::optional<QDateTime> readMarker(const QString& chatId) const;
    // The sum over the chat ids, each counted once; chats without a value count 0.
    qint64 total(const QSet<QString>& chatIds);

signals:
    void countChanged(const QString& chatId);

private:
    struct Entry;
    Entry& _entry(const QString& chatId);
    void _watchCount(const QString& chatId, Entry& entry);
    void _onMarks();
    void _rebindAll(bool clear, bool channelsOnly);

    LiveSources& _sources;
    AppSettings& _settings;
    QHash<QString, std::shared_ptr<Entry>> _entries;
};
