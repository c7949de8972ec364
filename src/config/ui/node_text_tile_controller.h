#pragma once

#include "config/ui/config_link.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <optional>

class NodeText;
class StoredSection;

// The tile of a text the node keeps apart from its configuration (the ringtone, the canned
// messages): asks the node for it once, shows the stored copy (a newly stored copy replaces what
// is being typed), counts its length against the limit and saves it on its own.
class NodeTextTileController : public QObject, public ConfigLink {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // "ringtone" or "cannedMessages"; only the first key counts.
    Q_PROPERTY(QString textKey READ textKey WRITE setTextKey NOTIFY textKeyChanged)
    Q_PROPERTY(QString title READ title NOTIFY textKeyChanged)
    Q_PROPERTY(QString help READ help NOTIFY textKeyChanged)
    // The content as edited; `replaced` announces that the stored copy replaced it.
    Q_PROPERTY(QString content READ content NOTIFY replaced)
    Q_PROPERTY(QString counter READ counter NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)

public:
    enum ToastKind { Info, Success, Error };
    Q_ENUM(ToastKind)

    explicit NodeTextTileController(ConfigContext* context = nullptr, QObject* parent = nullptr);
    ~NodeTextTileController() override;

    const QString& textKey() const { return _key; }
    void setTextKey(const QString& key);
    QString title() const;
    QString help() const;
    const QString& content() const { return _content; }
    // Length of the content + "/" + the limit ("12/230").
    QString counter() const;
    // "Не длиннее 230 символов" over the limit, "" within it.
    QString error() const;
    bool busy() const { return _busy; }
    // Not while saving, not for the content last loaded ("" when nothing was), not over the limit.
    bool canSave() const;

    // The user typed; the whole text.
    Q_INVOKABLE void edit(const QString& content);
    Q_INVOKABLE void save();

signals:
    void textKeyChanged();
    void replaced();
    void changed();
    // The outcome of a save, with a Toasts kind.
    void toast(const QString& text, int kind);

private:
    void _follow();

    QString _key;
    const NodeText* _text = nullptr;
    StoredSection* _stored = nullptr;
    std::optional<QString> _loaded;
    QString _content;
    bool _busy = false;
};
