/*
 * Turns a message and the chat's state at one moment into a list of menu entries, and serves that
 * list to the page as a flat model. `open` keeps the message beside the entries built from it, so
 * both describe the same moment until the next `open`. Kinds reach the page as strings, so
 * renaming one changes what the page receives.
 */
#include "chat/ui/message_menu.h"

#include "chat/message_facts.h"
#include "chat/recent_reactions.h"

bool failedOwnMessage(const Message& message) {
    return message.isOutgoing && (message.ackState == AckState::failed || message.ackState == AckState::timeout ||
                                  message.ackState == AckState::notSent);
}

QList<MenuEntry> messageMenuEntries(const MenuInput& input) {
    // Reacting and retrying need both a chat open to writing and a ready radio, a reply only the
    // first: with canReply true and radioReady false the menu offers the reply but neither the
    // quick row nor the retry.
    const bool canAct = input.canReply && input.radioReady;
    QList<MenuEntry> entries;
    // The quick row ends with a button to the full picker; its tooltip is the entry's title.
    if (canAct)
        entries.append(
            {MenuEntryKind::reactions, QStringLiteral("Другие эмодзи"), {}, quickReactions(input.recentReactions)});
    if (input.canReply) entries.append({MenuEntryKind::reply, QStringLiteral("Ответить"), {}, {}});
    entries.append({MenuEntryKind::copyText, QStringLiteral("Копировать текст"), input.message.body, {}});
    entries.append({MenuEntryKind::divider, {}, {}, {}});
    for (const auto& row : messageIds(input.message))
        entries.append({MenuEntryKind::identifier, row.label, row.value, {}});
    if (canAct && failedOwnMessage(input.message))
        entries.append({MenuEntryKind::retry, QStringLiteral("Отправить ещё раз"), {}, {}});
    return entries;
}

namespace {

QString menuKindName(MenuEntryKind kind) {
    switch (kind) {
        case MenuEntryKind::reactions:
            return QStringLiteral("reactions");
        case MenuEntryKind::reply:
            return QStringLiteral("reply");
        case MenuEntryKind::copyText:
            return QStringLiteral("copy");
        case MenuEntryKind::divider:
            return QStringLiteral("divider");
        case MenuEntryKind::identifier:
            return QStringLiteral("identifier");
        case MenuEntryKind::retry:
            return QStringLiteral("retry");
    }
    // Only a value outside the enum gets here; without a default case, a compiler can warn of a
    // new kind left unnamed.
    return {};
}

}  // namespace

MessageMenuModel::MessageMenuModel(QObject* parent) : QAbstractListModel(parent) {}

int MessageMenuModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_entries.size()); }

QVariant MessageMenuModel::data(const QModelIndex& index, int role) const {
    // A valid index has no negative row, so only the upper bound is left to check.
    if (!index.isValid() || index.row() >= _entries.size()) return {};
    const MenuEntry& e = _entries.at(index.row());
    switch (role) {
        case KindRole:
            return menuKindName(e.kind);
        case TitleRole:
            return e.title;
        case ValueRole:
            return e.value;
        case EmojiRole:
            return e.emoji;
        default:
            return {};
    }
}

QHash<int, QByteArray> MessageMenuModel::roleNames() const {
    return {{KindRole, "kind"}, {TitleRole, "title"}, {ValueRole, "value"}, {EmojiRole, "emoji"}};
}

void MessageMenuModel::open(const MenuInput& input) {
    // The message and the entries change inside the reset, so a view does not read new rows by old
    // indexes; countChanged follows once rowCount gives the new size.
    beginResetModel();
    _message = input.message;
    _entries = messageMenuEntries(input);
    endResetModel();
    emit countChanged();
}
