/*
 * Keeps the list of recently used emoji and fills it up with defaults for the quick row. A stored
 * text is parsed into a list, useReaction() returns an updated copy, and recentReactionsText()
 * turns that back into text; saving is left to the caller.
 */
#include "chat/recent_reactions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

constexpr qsizetype _maxReactions = 11;

}  // namespace

const QStringList& defaultQuickReactions() {
    // Built on the first call and kept for the program's lifetime, so the returned reference stays
    // valid.
    static const QStringList defaults = {
        QStringLiteral("👍"), QStringLiteral("❤️"), QStringLiteral("😂"), QStringLiteral("😮"),
        QStringLiteral("😢"), QStringLiteral("👎"),      QStringLiteral("🔥"), QStringLiteral("👏"),
        QStringLiteral("🙏"), QStringLiteral("🤝"),   QStringLiteral("👋"),
    };
    return defaults;
}

QStringList parseRecentReactions(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return {};
    QStringList recent;
    for (const QJsonValue& value : document.array()) {
        if (value.isString() && !value.toString().isEmpty()) recent.append(value.toString());
    }
    return recent;
}

QString recentReactionsText(const QStringList& recent) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(recent)).toJson(QJsonDocument::Compact));
}

QStringList useReaction(const QStringList& recent, const QString& emoji) {
    QStringList used{emoji};
    for (const QString& entry : recent) {
        if (entry != emoji) used.append(entry);
    }
    // Using a new emoji with 11 others stored drops the last one; reusing a stored one only moves
    // it to the front.
    return used.mid(0, _maxReactions);
}

QStringList quickReactions(const QStringList& recent) {
    QStringList quick = recent;
    for (const QString& emoji : defaultQuickReactions()) {
        if (!recent.contains(emoji)) quick.append(emoji);
    }
    // The eleven defaults are either in recent or appended, so the row is always full.
    return quick.mid(0, _maxReactions);
}
