#pragma once

#include "core/proto/messages.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

class AdminSettings;
class AppDatabase;

// A free text the node keeps outside its configuration messages (the ringtone, the canned
// messages): fetched from the node, length-checked, saved with an acknowledged admin message and
// cached under its own blob key.
class NodeText {
public:
    using FetchMessage = std::function<durazodaze::AdminMessage()>;
    using SaveMessage = std::function<durazodaze::AdminMessage(const QString&)>;

    // The external notification's ringtone (RTTTL), at most 230 UTF-16 code units.
    static const NodeText& ringtone();
    // The canned-message list, messages separated by "|", at most 200 UTF-8 bytes.
    static const NodeText& cannedMessages();

    NodeText(QString key, QString title, QString help, int limit, bool countsBytes, FetchMessage fetchMessage,
             SaveMessage saveMessage);

    const QString& key() const { return _key; }
    const QString& title() const { return _title; }
    const QString& help() const { return _help; }
    int limit() const { return _limit; }
    bool countsBytes() const { return _countsBytes; }
    durazodaze::AdminMessage fetchMessage() const { return _fetchMessage(); }
    durazodaze::AdminMessage saveMessage(const QString& text) const { return _saveMessage(text); }

    // UTF-8 bytes when the limit counts bytes, UTF-16 code units otherwise.
    int lengthOf(const QString& text) const;
    // None within the limit, else "Не длиннее <limit> байт" or "... символов".
    std::optional<QString> check(const QString& text) const;

    // Asks the node for the text; gives only the acknowledgement (the answer arrives later as a
    // received frame and is stored under the same key).
    [[nodiscard]] QFuture<bool> fetch(const AdminSettings& admin) const;
    // Writes the text to the node and, once acknowledged, stores it as the blob `key`. A text over
    // the limit fails with std::invalid_argument carrying the check's text; nothing is sent.
    [[nodiscard]] QFuture<bool> save(const AdminSettings& admin, AppDatabase& database, const QString& text) const;

    // Stored bytes as text; malformed UTF-8 becomes replacement characters.
    static QString decode(const QByteArray& bytes);

private:
    QString _key;
    QString _title;
    QString _help;
    int _limit;
    bool _countsBytes;
    FetchMessage _fetchMessage;
    SaveMessage _saveMessage;
};
