// The message menu's entries, fixed when the menu opens: the quick reactions, "Ответить",
// "Копировать текст", a divider, one row per identifier and "Отправить ещё раз".
#pragma once

#include "store/tables/message.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>

enum class MenuEntryKind { reactions, reply, copyText, divider, identifier, retry };

struct MenuEntry {
    MenuEntryKind kind = MenuEntryKind::copyText;
    QString title;      // shown text ("Ответить", an identifier's label, the picker button's tooltip)
    QString value;      // what is copied (the body or the identifier's value)
    QStringList emoji;  // the quick row: eleven emoji

    bool operator==(const MenuEntry& other) const = default;
};

struct MenuInput {
    Message message;
    bool canReply = false;    // writing is possible in this chat
    bool radioReady = false;  // read once as the menu opens
    QStringList recentReactions;
};

// Whether the message is an own one whose sending failed, timed out or never happened.
bool failedOwnMessage(const Message& message);

QList<MenuEntry> messageMenuEntries(const MenuInput& input);

// The menu's rows for the page: kind ("reactions", "reply", "copy", "divider", "identifier",
// "retry"), title, value and the quick row's emoji. Filled once by `open`; later changes of the
// radio or the recent reactions do not touch an open menu.
class MessageMenuModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { KindRole = Qt::UserRole + 1, TitleRole, ValueRole, EmojiRole };

    explicit MessageMenuModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void open(const MenuInput& input);
    const QList<MenuEntry>& entries() const { return _entries; }
    const Message& message() const { return _message; }

signals:
    void countChanged();

private:
    QList<MenuEntry> _entries;
    Message _message;
};
