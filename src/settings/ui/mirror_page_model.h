#pragma once

#include "kit/context_link.h"

#include "mirror/mirror_config.h"
#include "mirror/mirror_state.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <optional>

class MirrorRealtime;
class ProviderContainer;

class SettingsContext;

// The mirror settings page: the switch, the address with its check before the mirror is turned
// on, the state of the realtime feed and the channels hidden from the chat list.
class MirrorPageModel : public QObject, public ContextLink<SettingsContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY settingsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString switchSubtitle READ switchSubtitle NOTIFY stateChanged)
    // The line under the field: "Будет использован: …", or "" when the text does not normalise.
    Q_PROPERTY(QString helperText READ helperText NOTIFY addressChanged)
    // "Неверный адрес" for a non-empty text that does not normalise; "" otherwise.
    Q_PROPERTY(QString addressError READ addressError NOTIFY addressChanged)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY stateChanged)
    Q_PROPERTY(bool buttonEnabled READ buttonEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool showReconnect READ showReconnect NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY messageChanged)
    Q_PROPERTY(QString successMessage READ successMessage NOTIFY messageChanged)
    Q_PROPERTY(QStringList hiddenChannels READ hiddenChannels NOTIFY hiddenChannelsChanged)
    Q_PROPERTY(QString exampleAddress READ exampleAddress CONSTANT)
    // The colour of the success message.
    Q_PROPERTY(QColor successColor READ successColor CONSTANT)

public:
    explicit MirrorPageModel(SettingsContext* context = nullptr, QObject* parent = nullptr);
    MirrorPageModel(ProviderContainer* providers, std::chrono::milliseconds probeTimeout, QObject* parent);

    const QString& address() const { return _address; }
    void setAddress(const QString& text);
    bool enabled() const { return _config && _config->enabled; }
    bool busy() const { return _busy; }
    QString switchSubtitle() const;
    QString helperText() const;
    QString addressError() const;
    // The field differs from the stored address (always while the settings load).
    bool addressDiffers() const;
    QString buttonText() const;
    bool buttonEnabled() const;
    bool showReconnect() const;
    const QString& errorMessage() const { return _error; }
    const QString& successMessage() const { return _success; }
    const QStringList& hiddenChannels() const { return _hidden; }
    static QString exampleAddress();
    static QColor successColor() { return QColor(0x34, 0xA8, 0x53); }

    // The state line of the realtime feed; "Ожидание" without one.
    static QString stateText(const MirrorRealtime* realtime);

    // "Проверить и включить" / Enter / the switch turned on: asks the typed address for its node
    // list and, when it answers as the mirror, stores the address and turns the mirror on.
    Q_INVOKABLE void checkAndEnable();
    // The switch turned off; the address stays.
    Q_INVOKABLE void disable();
    Q_INVOKABLE void reconnect();
    // "Вернуть": shows a hidden channel again; a write that fails is told by `toast`.
    Q_INVOKABLE void unhide(const QString& channelKey);

signals:
    void addressChanged();
    void settingsChanged();
    void busyChanged();
    void stateChanged();
    void messageChanged();
    void hiddenChannelsChanged();
    // An error toast: "Не удалось вернуть: " and the failure's text.
    void toast(const QString& text);

private:
    void contextSet() override;
    void _bind(ProviderContainer* providers);
    void _onConfig(const std::optional<MirrorConfig>& config);
    void _followRealtime();
    void _readHidden();
    void _setMessages(const QString& error, const QString& success);

    QPointer<ProviderContainer> _providers;
    std::chrono::milliseconds _probeTimeout;
    std::optional<MirrorConfig> _config;
    QString _address;
    bool _filled = false;
    bool _busy = false;
    QString _error;
    QString _success;
    QStringList _hidden;
    QPointer<MirrorRealtime> _realtime;
};
