/*
 * Describes the texts the node keeps outside its configuration messages and moves them between the
 * node and the local database. Each one is an immutable NodeText carrying its limit, the unit that
 * limit counts and the two functions that build its admin messages, so fetch and save need no case
 * for a particular text. A save passes through check, then the send, then an upsert of the blob,
 * and a failure at one step keeps the later ones from running.
 */
#include "config/node_text.h"

#include "config/admin_settings.h"
#include "core/async/future_outcome.h"
#include "core/proto/message_builders.h"
#include "store/app_database.h"
#include "store/tables/config_blobs_companion.h"
#include "store/tables/config_blobs_table.h"

#include <QDateTime>
#include <QPointer>

#include <stdexcept>

// Built on the first call and kept until the program ends, so callers may hold the reference.
const NodeText& NodeText::ringtone() {
    static const NodeText text(
        QStringLiteral("ringtone"), QStringLiteral("Рингтон"),
        QStringLiteral("Язык передачи рингтона (RTTTL) - строка рингтона, используемая поддерживаемыми зуммерами во "
                       "внешних уведомлениях."),
        230, false, [] { return makeAdminMessage({.getRingtoneRequest = true}); },
        [](const QString& t) { return makeAdminMessage({.setRingtoneMessage = t}); });
    return text;
}

const NodeText& NodeText::cannedMessages() {
    static const NodeText text(
        QStringLiteral("cannedMessages"), QStringLiteral("Сообщения"), QStringLiteral("Сообщения разделяются |"), 200,
        true, [] { return makeAdminMessage({.getCannedMessageModuleMessagesRequest = true}); },
        [](const QString& t) { return makeAdminMessage({.setCannedMessageModuleMessages = t}); });
    return text;
}

NodeText::NodeText(QString key, QString title, QString help, int limit, bool countsBytes, FetchMessage fetchMessage,
                   SaveMessage saveMessage)
    : _key(std::move(key)),
      _title(std::move(title)),
      _help(std::move(help)),
      _limit(limit),
      _countsBytes(countsBytes),
      _fetchMessage(std::move(fetchMessage)),
      _saveMessage(std::move(saveMessage)) {}

// The unit matters for Cyrillic: "Привет" counts 12 as UTF-8 bytes but 6 as UTF-16 units, so a
// limit of 200 bytes holds about 100 such letters.
int NodeText::lengthOf(const QString& text) const {
    return _countsBytes ? int(text.toUtf8().size()) : int(text.size());
}

std::optional<QString> NodeText::check(const QString& text) const {
    if (lengthOf(text) <= _limit) return std::nullopt;
    return QStringLiteral("Не длиннее %1 %2")
        .arg(_limit)
        .arg(_countsBytes ? QStringLiteral("байт") : QStringLiteral("символов"));
}

QFuture<bool> NodeText::fetch(const AdminSettings& admin) const { return admin.send(fetchMessage(), true); }

QFuture<bool> NodeText::save(const AdminSettings& admin, AppDatabase& database, const QString& text) const {
    if (const std::optional<QString> error = check(text))
        return failedFuture<bool>(std::make_exception_ptr(std::invalid_argument(error->toStdString())));
    // The answer may arrive after the database is gone; a QPointer turns null then, where a
    // captured reference would dangle. The key is copied so the continuation does not depend on
    // this object.
    const QPointer<AppDatabase> db(&database);
    const QString key = _key;
    return admin.send(saveMessage(text))
        .then([db, key, text](bool ok) -> QFuture<bool> {
            if (!ok) return readyFuture(false);
            if (!db) throw std::runtime_error("База нод закрыта до того, как текст был сохранён");
            return db->configBlobs()
                .upsert(ConfigBlobsCompanion::insert(key, text.toUtf8(), QDateTime::currentDateTime()))
                .then([](qint64) { return true; });
        })
        .unwrap();
}

QString NodeText::decode(const QByteArray& bytes) { return QString::fromUtf8(bytes); }
