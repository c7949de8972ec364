/*
 * Keeps the mirror page in step with the stored configuration, the realtime feed and the hidden
 * channels, and checks an address before turning the mirror on. _bind() subscribes to the three
 * sources and then reads each once. The typed address lives apart from the stored one, and most
 * button and subtitle texts are derived from comparing the two. Switching on or off only writes
 * settings; the page's own state follows when the configuration comes back through _onConfig().
 */
#include "settings/ui/mirror_page_model.h"

#include "app/provider_container.h"
#include "mirror/mirror_api.h"
#include "mirror/mirror_api_exception.h"
#include "mirror/mirror_providers.h"
#include "mirror/mirror_realtime.h"
#include "settings/ui/build_settings.h"
#include "settings/ui/settings_context.h"
#include "store/app_database.h"
#include "store/app_settings.h"
#include "store/sql/error_text.h"
#include "store/tables/setting_values.h"

MirrorPageModel::MirrorPageModel(SettingsContext* context, QObject* parent)
    : QObject(parent), _probeTimeout(std::chrono::milliseconds(20000)) {
    link(context);
}

MirrorPageModel::MirrorPageModel(ProviderContainer* providers, std::chrono::milliseconds probeTimeout, QObject* parent)
    : QObject(parent), _probeTimeout(probeTimeout) {
    _bind(providers);
}

void MirrorPageModel::contextSet() { _bind(&context()->container()); }

void MirrorPageModel::_bind(ProviderContainer* providers) {
    _providers = providers;
    if (!_providers) return;
    connect(_providers, &ProviderContainer::mirrorConfigProviderChanged, this,
            [this](const MirrorConfig& config) { _onConfig(config); });
    MirrorProviders& mirror = _providers->mirrorProvider();
    connect(&mirror, &MirrorProviders::mirrorRealtimeChanged, this, &MirrorPageModel::_followRealtime);
    connect(&_providers->appSettings(), &AppSettings::chatHiddenChannelsChanged, this, &MirrorPageModel::_readHidden);
    // The signals report later changes only, so the present values are read once by hand.
    _onConfig(_providers->mirrorConfigProvider());
    _followRealtime();
    _readHidden();
}

void MirrorPageModel::_onConfig(const std::optional<MirrorConfig>& config) {
    _config = config;
    // Only the first configuration fills the field; later ones must not overwrite what the user is
    // typing.
    if (_config && !_filled) {
        _filled = true;
        _address = _config->address;
        emit addressChanged();
    }
    emit settingsChanged();
    // The subtitle and the button depend on the configuration too but are notified by
    // stateChanged.
    emit stateChanged();
}

void MirrorPageModel::_followRealtime() {
    MirrorRealtime* realtime = _providers ? _providers->mirrorProvider().mirrorRealtime() : nullptr;
    if (_realtime != realtime) {
        // The feed object can be replaced while the page is open. The old one is cut off first, so
        // that its state no longer refreshes the page.
        if (_realtime) disconnect(_realtime, nullptr, this, nullptr);
        _realtime = realtime;
        if (_realtime) connect(_realtime, &MirrorRealtime::changed, this, &MirrorPageModel::stateChanged);
    }
    emit stateChanged();
}

void MirrorPageModel::_readHidden() {
    if (!_providers) return;
    const QStringList stored = _providers->appSettings().chatHiddenChannels();
    // The set drops duplicates and the sorting gives a fixed order, so the comparison below sees a
    // change of content only, not one of order.
    const QStringList hidden = sortedByCodeUnits(QSet<QString>(stored.begin(), stored.end()));
    if (hidden == _hidden) return;
    _hidden = hidden;
    emit hiddenChannelsChanged();
}

void MirrorPageModel::setAddress(const QString& text) {
    if (text == _address) return;
    _address = text;
    // The messages belong to the check of the previous text and go with it.
    _setMessages(QString(), QString());
    emit addressChanged();
    emit stateChanged();
}

QString MirrorPageModel::stateText(const MirrorRealtime* realtime) {
    if (!realtime) return QStringLiteral("Ожидание");
    switch (realtime->state()) {
        case MirrorState::idle:
            return QStringLiteral("Ожидание");
        case MirrorState::connecting:
            return QStringLiteral("Подключение…");
        case MirrorState::connected:
            return QStringLiteral("На связи");
        case MirrorState::waiting:
            return QStringLiteral("Нет связи, повтор через ") + QString::number(realtime->secondsLeft()) +
                   QStringLiteral(" с");
    }
    // Reached only by a value outside the cases above.
    return QStringLiteral("Ожидание");
}

QString MirrorPageModel::switchSubtitle() const {
    return enabled() ? stateText(_realtime) : QStringLiteral("Выключено");
}

QString MirrorPageModel::helperText() const {
    const std::optional<QUrl> url = normalizeMirrorUrl(_address);
    // This is the same normalised form that checkAndEnable() sends its probe to.
    return url ? QStringLiteral("Будет использован: ") + url->toString() : QString();
}

QString MirrorPageModel::addressError() const {
    // A blank field is not marked as an error, though the button stays disabled for it if it does
    // not normalise.
    if (_address.trimmed().isEmpty() || normalizeMirrorUrl(_address)) return QString();
    return QStringLiteral("Неверный адрес");
}

// Surrounding spaces do not count as a difference, matching checkAndEnable(), which stores the
// trimmed text.
bool MirrorPageModel::addressDiffers() const { return !_config || _address.trimmed() != _config->address; }

QString MirrorPageModel::buttonText() const {
    return enabled() && addressDiffers() ? QStringLiteral("Проверить и применить")
                                         : QStringLiteral("Проверить и включить");
}

bool MirrorPageModel::buttonEnabled() const {
    if (_busy || !normalizeMirrorUrl(_address)) return false;
    // With the mirror on and the address unchanged there is nothing to apply. With the mirror off
    // the same address can be checked again to turn it on.
    return !(enabled() && !addressDiffers());
}

bool MirrorPageModel::showReconnect() const {
    return enabled() && _realtime && _realtime->state() != MirrorState::connected;
}

QString MirrorPageModel::exampleAddress() {
    return QStringLiteral("https://") + QString::fromUtf8(SettingsUiBuild::mirrorExampleHost);
}

void MirrorPageModel::_setMessages(const QString& error, const QString& success) {
    // Setting the same pair again sends no signal.
    if (error == _error && success == _success) return;
    _error = error;
    _success = success;
    emit messageChanged();
}

// Runs the check as a chain of continuations: probe the address, store it, then turn the mirror
// on. The busy flag lets one check run at a time and is lowered in finish(), which each outcome
// calls.
void MirrorPageModel::checkAndEnable() {
    if (_busy) return;
    const std::optional<QUrl> base = normalizeMirrorUrl(_address);
    if (!base) {
        _setMessages(QStringLiteral("Неверный адрес"), QString());
        return;
    }
    if (!_providers) return;
    _busy = true;
    emit busyChanged();
    emit stateChanged();
    _setMessages(QString(), QString());

    // A client of its own for the check, closed in every case.
    auto* api = new MirrorApi(*base, MirrorApi::Options{_probeTimeout});
    // The text as typed is stored, not the normalised URL, because addressDiffers() compares the
    // field with the stored text.
    const QString typed = _address.trimmed();
    // Held apart from the page: a successful check still stores the address when the page has
    // gone, while messages need the page.
    QPointer<ProviderContainer> providers = _providers;
    QPointer<MirrorPageModel> self = this;
    auto finish = [self, api] {
        api->close();
        // Deletion is deferred because this runs inside a continuation that has the client as its
        // context.
        api->deleteLater();
        if (!self) return;
        self->_busy = false;
        emit self->busyChanged();
        emit self->stateChanged();
    };
    api->probe()
        .then(api,
              [self, providers, typed, finish](int nodes) {
                  if (providers) {
                      // Turning on waits for the address to be stored, so the mirror does not
                      // start with the previous one; if the save fails, this step is skipped.
                      providers->appSettings().saveMirrorAddress(typed).then(providers.data(), [providers] {
                          if (providers) providers->appSettings().setMirrorEnabled(true);
                      });
                  }
                  if (self)
                      self->_setMessages(QString(), QStringLiteral("Зеркало отвечает, нод: ") + QString::number(nodes));
                  finish();
              })
        .onFailed(api,
                  [self, finish](const MirrorApiException& error) {
                      if (self) self->_setMessages(QStringLiteral("Не удалось: ") + error.message(), QString());
                      finish();
                  })
        .onFailed(api, [providers, finish](const std::exception& error) {
            if (providers) providers->reportError(QStringLiteral("Зеркало: ") + errorText(error));
            finish();
        });
}

void MirrorPageModel::disable() {
    // The configuration is not changed here; enabled() turns false once the stored setting is
    // announced.
    if (_providers) _providers->appSettings().setMirrorEnabled(false);
}

void MirrorPageModel::reconnect() {
    if (_realtime) _realtime->reconnectNow();
}

void MirrorPageModel::unhide(const QString& channelKey) {
    if (!_providers) return;
    // The row goes when the stored set changes; a write that fails leaves it and says why.
    QPointer<MirrorPageModel> self = this;
    _providers->databaseProvider().unhideChannel(channelKey).onFailed(this, [self](const std::exception& error) {
        if (self) emit self->toast(QStringLiteral("Не удалось вернуть: ") + errorText(error));
    });
}
