#pragma once

#include "config/settings_form.h"
#include "config/ui/config_link.h"
#include "config/ui/settings_form_model.h"
#include "core/proto/messages.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

class LiveChannels;

// The editor of one channel slot. Until the stored slots are known it is loading; then it makes
// its form once (from the stored slot, or a new channel with a random 128-bit key that can be
// saved at once) and never reloads it, so a channel report arriving meanwhile does not overwrite
// the user's edits. A new channel on the primary slot 0 is a primary channel.
class ChannelEditController : public QObject, public ConfigLink {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    Q_PROPERTY(bool isNew READ isNew WRITE setIsNew NOTIFY indexChanged)
    Q_PROPERTY(QString title READ title NOTIFY indexChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The form view's and save bar's model; null while loading.
    Q_PROPERTY(SettingsFormModel* formModel READ formModel NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    // The warning for a reserved module channel name; empty for any other name.
    Q_PROPERTY(QString reservedNote READ reservedNote NOTIFY changed)
    Q_PROPERTY(bool keyButtonVisible READ keyButtonVisible NOTIFY changed)
    Q_PROPERTY(bool keyButtonEnabled READ keyButtonEnabled NOTIFY changed)

public:
    explicit ChannelEditController(ConfigContext* context = nullptr, QObject* parent = nullptr);
    ChannelEditController(ConfigContext* context, int index, bool isNew, QObject* parent = nullptr);
    ~ChannelEditController() override;

    int index() const { return _index; }
    void setIndex(int index);
    bool isNew() const { return _isNew; }
    void setIsNew(bool isNew);
    QString title() const { return QStringLiteral("Канал ") + QString::number(_index); }
    bool loading() const { return _form == nullptr; }
    SettingsForm* form() const { return _form; }
    SettingsFormModel* formModel() const { return _formModel; }
    bool canSend() const;
    QString reservedNote() const;
    bool keyButtonVisible() const;
    bool keyButtonEnabled() const;
    const durazodaze::ChannelSettings& baseSettings() const { return _base; }

    // "Generate channel key": a new key of the chosen size.
    Q_INVOKABLE void generateKey();
    // The save bar's confirmed action; `saved` follows when the node took the channel.
    Q_INVOKABLE void save();

    void componentComplete() override;

signals:
    void indexChanged();
    void changed();
    // The node took the channel: the page closes.
    void saved();

private:
    void _start();
    void _make();

    int _index = 0;
    bool _isNew = false;
    bool _started = false;
    LiveChannels* _channels = nullptr;
    SettingsForm* _form = nullptr;
    SettingsFormModel* _formModel = nullptr;
    durazodaze::ChannelSettings _base;
};
