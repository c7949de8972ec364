#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>

#include <QPointer>
#include "chat/chat_providers.h"
#include "chat/ui/direct_chats_model.h"

class ChatContext;
class ProviderContainer;
class QJSEngine;
class QQmlEngine;

// What the chat pages read besides their controllers: the chat providers, whether the radio can
// send, and the texts of the chat list and of message bodies (links only through escaped
// segments; every other text is shown as plain text).
class ChatUi : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(ChatProviders* chat READ chat CONSTANT)
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
    Q_PROPERTY(bool hasImageService READ hasImageService CONSTANT)
    // The chat list's direct rows with their peers' names and locks; null without providers.
    Q_PROPERTY(DirectChatsModel* directChats READ directChats CONSTANT)
    // How far the chat list was scrolled from its top: a list made anew (the chat page of a wide
    // window showing its first chat, a change of width) opens there.
    Q_PROPERTY(double listPlace READ listPlace WRITE setListPlace NOTIFY listPlaceChanged)

public:
    // Over the context of the chat screens; none: no providers. Made by QML only through create():
    // a default constructor would be preferred by the engine and skip the context.
    explicit ChatUi(ChatContext* context, QObject* parent = nullptr);
    // Over the context attached to `engine`.
    static ChatUi* create(QQmlEngine* engine, QJSEngine* script);

    ChatProviders* chat() const;
    bool canSend() const;
    bool hasImageService() const;
    DirectChatsModel* directChats() const { return _directChats; }
    double listPlace() const { return _listPlace; }
    void setListPlace(double place) {
        if (place == _listPlace) return;
        _listPlace = place;
        emit listPlaceChanged();
    }

    // The rich text of a body with links: each piece escaped, each link "<a href=N>" by its
    // segment number, line breaks and blanks kept. Empty when the body holds no link (the page
    // then shows it as plain text).
    Q_INVOKABLE static QString linkHtml(const QString& text, const QColor& linkColor);
    // The address the link of segment `segment` opens; empty when there is none.
    Q_INVOKABLE static QString linkAddress(const QString& text, int segment);

    // The unread badge: nothing for 0 or less, the number up to 99, "99+" above.
    Q_INVOKABLE static QString unreadBadge(double count);
    // The message list's "Вниз" button: shown while away from the newest end, its badge, and
    // whether it jumps rather than animates.
    Q_INVOKABLE static bool atBottom(double offset);
    Q_INVOKABLE static QString downBadge(double unread);
    Q_INVOKABLE static bool jumpsToBottom(double offset, double viewportHeight);
    // "только из зеркала", "основной" or "канал N".
    Q_INVOKABLE static QString channelSubtitle(int channelIndex, bool primary);
    // "Вы: " before an outgoing body.
    Q_INVOKABLE static QString directSubtitle(const QString& body, bool outgoing);
    // "/chat/" and the chat id encoded as an address part.
    Q_INVOKABLE static QString location(const QString& chatId);

    // The peer's short name; empty without a node row.
    Q_INVOKABLE QString nodeShortName(double nodeNum) const;

    Q_INVOKABLE void hideChannel(const QString& key);
    Q_INVOKABLE void deleteDirect(double nodeNum);
    // Stores the glyph compression level text.
    Q_INVOKABLE void setZipLevel(int level);

signals:
    void canSendChanged();
    void listPlaceChanged();

private:
    ProviderContainer* _container() const;

    QPointer<ChatContext> _context;
    DirectChatsModel* _directChats = nullptr;
    double _listPlace = 0;
};
