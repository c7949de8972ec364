/*
 * Turns a chat id into either a peer number or a channel key and back, then uses that split to
 * send read markers to the direct or the channel settings.
 */
#include "chat/chat_target.h"

#include "chat/read_marker.h"
#include "store/app_settings.h"

namespace {
const QLatin1String directPrefix("dm:");
}

QString ChatTarget::directId(quint32 peer) { return directPrefix + QString::number(peer); }

QString ChatTarget::id() const { return peer ? directId(*peer) : key; }

ChatTarget ChatTarget::parse(const QString& chatId) {
    if (chatId.startsWith(directPrefix)) {
        const QStringView digits = QStringView(chatId).mid(directPrefix.size());
        // The longest accepted number, 4294967295, has ten digits, so a longer run is a channel
        // key without being converted.
        bool allDigits = !digits.isEmpty() && digits.size() <= 10;
        for (const QChar c : digits) allDigits = allDigits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (allDigits) {
            // Ten digits cannot overflow 64 bits, so the range test sees the true value:
            // 4294967296 fails it and falls through to a channel key instead of wrapping to peer
            // 0.
            const qulonglong value = digits.toULongLong();
            if (value <= 0xFFFFFFFFull) return direct(quint32(value));
        }
    }
    return channel(chatId);
}

std::optional<QDateTime> storedReadMark(const AppSettings& settings, const QString& chatId) {
    const ChatTarget target = ChatTarget::parse(chatId);
    return parseReadMark(target.isDirect() ? settings.directReadMark(*target.peer)
                                           : settings.channelReadMark(target.key));
}

QFuture<void> saveReadMark(AppSettings& settings, const QString& chatId, const QDateTime& mark) {
    const ChatTarget target = ChatTarget::parse(chatId);
    return target.isDirect() ? settings.saveDirectReadMark(*target.peer, readMarkText(mark))
                             : settings.saveChannelReadMark(target.key, readMarkText(mark));
}
