/*
 * Decides whether a message notifies and words the notification. classify picks the kind from the
 * message and the facts in AlertContext, with mentions as its last test; content then builds title
 * and body for that kind, using snippet to shorten the quoted text. Apart from a pattern cached
 * per thread, no state is kept between calls.
 */
#include "notify/message_alerts.h"

#include "core/proto/code_points.h"

#include <QRegularExpression>

namespace {

constexpr qsizetype _snippetCodePoints = 40;

}  // namespace

std::optional<AlertKind> MessageAlerts::classify(const Message& message, const AlertContext& context) {
    if (message.isOutgoing) return std::nullopt;
    if (message.fromNum == qint64(context.ownNum)) return std::nullopt;
    if (context.senderIgnored || context.senderMuted) return std::nullopt;
    const bool direct = message.toNum == qint64(context.ownNum);
    if (!direct && context.channelMuted) return std::nullopt;
    // An emoji row never reaches the tests below, so a reaction to someone else's message stays
    // silent even when sent directly.
    if (message.emoji != 0) {
        if (message.replyId && context.repliesToOwn) return AlertKind::reaction;
        return std::nullopt;
    }
    // The order settles overlaps: a direct reply counts as direct, and a channel reply that also
    // names the own node counts as a reply.
    if (direct) return AlertKind::direct;
    if (message.replyId && context.repliesToOwn) return AlertKind::reply;
    if (mentions(message.body, context.ownShortName)) return AlertKind::mention;
    return std::nullopt;
}

AlertContent MessageAlerts::content(AlertKind kind, const Message& message, const QString& channelLabel,
                                    const QString& sender, const QString& parentBody) {
    const QString heading = channelLabel.isEmpty() ? sender : sender + QStringLiteral(" · #") + channelLabel;
    switch (kind) {
        case AlertKind::direct:
            return {message.body, sender};
        case AlertKind::reaction:
            return {message.body + QStringLiteral(" к «") + snippet(parentBody) + QStringLiteral("»"), heading};
        case AlertKind::reply:
            return {message.body, heading + QStringLiteral(" · ответ")};
        case AlertKind::mention:
            return {message.body, heading};
    }
    return {};
}

QString MessageAlerts::snippet(const QString& text) {
    const QString simple = text.simplified();
    qsizetype units = 0;
    qsizetype codePoints = 0;
    while (units < simple.size() && codePoints < _snippetCodePoints) {
        // Advancing by whole code points keeps a surrogate pair together: 40 emoji of two units
        // each end at unit 80.
        units += codePointAt(simple, units).units;
        ++codePoints;
    }
    // A text of exactly 40 code points ends here, without "…".
    if (units >= simple.size()) return simple;
    return simple.left(units) + QStringLiteral("…");
}

bool MessageAlerts::mentions(const QString& text, const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return false;
    // The conversation view asks this for every message shown, mostly with the same name.
    thread_local QString cachedName;
    thread_local QRegularExpression cachedPattern;
    if (cachedName != trimmed) {
        // Escaping makes a name like "a.b" match literally. The name "ab" is found in "hi AB!" but
        // not in "abc".
        cachedPattern = QRegularExpression(
            QStringLiteral("(?<![\\p{L}\\p{Nd}_])") + QRegularExpression::escape(trimmed) +
                QStringLiteral("(?![\\p{L}\\p{Nd}_])"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
        cachedName = trimmed;
    }
    return cachedPattern.match(text).hasMatch();
}
