/*
 * Lays texts that are still being written over the stored settings. Reads go through _stored(),
 * which prefers a pending text to the one in LiveSettings; writes go through _store(), which
 * records the text and announces it before the write has finished. The write's outcome and the
 * settings' own change signal can arrive in either order, so both _store() and _onStoredChanged()
 * may retire a pending entry, and only once its count of writes is 0. _pending has no lock, so the
 * object is to be used from its own thread.
 */
#include "store/app_settings.h"

#include "core/async/future_outcome.h"
#include "store/live_settings.h"
#include "store/tables/app_setting_keys.h"

#include <QPromise>
#include <QSet>

#include <memory>
#include <stdexcept>

namespace {

// A failed reading of the settings as the future of loaded() reports it: the user's sentence
// and the failure's own text, as the reading gave them.
class SettingsReadError : public std::runtime_error, public ExplainedFailure {
public:
    // The two texts part here: the detail becomes what(), in UTF-8, and the user's sentence is
    // kept beside it as it came.
    SettingsReadError(const QString& message, const QString& detail)
        : std::runtime_error(detail.toStdString()), _message(message) {}
    QString userMessage() const override { return _message; }

private:
    QString _message;
};

}  // namespace

AppSettings::AppSettings(LiveSettings& settings, Writer write, QObject* parent)
    : QObject(parent), _settings(settings), _writeText(std::move(write)) {
    connect(&_settings, &LiveSettings::changed, this, &AppSettings::_onStoredChanged);
    // readyChanged goes first, so futures handed out by loaded() finish before the properties
    // announce their values.
    connect(&_settings, &LiveSettings::readyChanged, this, [this] {
        emit readyChanged();
        _emitAll();
    });
    connect(&_settings, &LiveSettings::failed, this, &AppSettings::readFailed);
}

bool AppSettings::ready() const { return _settings.ready(); }

QFuture<void> AppSettings::loaded() {
    if (ready()) return readyFuture();
    // The reading failed already: the next one answers only after a write or a switch of database.
    if (!_settings.error().isEmpty())
        return failedFuture(SettingsReadError(_settings.error(), _settings.errorDetail()));
    // Shared because the settle lambda is copied into two connections, while a QPromise can only
    // be moved.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // Gone with the settings: the promise is dropped then, and the future reads as interrupted.
    auto* waiter = new QObject(this);
    // Disconnecting first makes sure that a later signal cannot settle the same promise twice. The
    // waiter is the context of the slot now running, hence deleteLater() and not delete.
    auto settle = [this, waiter, promise](const std::optional<std::pair<QString, QString>>& failure) {
        disconnect(this, nullptr, waiter, nullptr);
        waiter->deleteLater();
        if (failure) promise->setException(std::make_exception_ptr(SettingsReadError(failure->first, failure->second)));
        promise->finish();
    };
    connect(this, &AppSettings::readyChanged, waiter, [settle] { settle(std::nullopt); });
    connect(this, &AppSettings::readFailed, waiter,
            [settle](const QString& error, const QString& detail) { settle(std::pair(error, detail)); });
    return promise->future();
}

bool AppSettings::nodeMuted(qint64 nodeNum) const {
    return settingrule::Flag::read(_stored(AppSettingKeys::nodeMuted(nodeNum)), false);
}

QFuture<void> AppSettings::saveNodeMuted(qint64 nodeNum, bool muted) {
    return _store(AppSettingKeys::nodeMuted(nodeNum), settingrule::Flag::text(muted));
}

QString AppSettings::nodeNote(qint64 nodeNum) const {
    return settingrule::Text::read(_stored(AppSettingKeys::nodeNote(nodeNum)), QLatin1String(""));
}

QFuture<void> AppSettings::saveNodeNote(qint64 nodeNum, const QString& note) {
    return _store(AppSettingKeys::nodeNote(nodeNum), note);
}

// Gives the text unparsed, so a stored empty text stays distinct from an absent marker.
std::optional<QString> AppSettings::directReadMark(qint64 nodeNum) const {
    return _stored(AppSettingKeys::directRead(nodeNum));
}

QFuture<void> AppSettings::saveDirectReadMark(qint64 nodeNum, const QString& text) {
    return _store(AppSettingKeys::directRead(nodeNum), text);
}

std::optional<QString> AppSettings::channelReadMark(const QString& channelKey) const {
    return _stored(AppSettingKeys::channelRead(channelKey));
}

QFuture<void> AppSettings::saveChannelReadMark(const QString& channelKey, const QString& text) {
    return _store(AppSettingKeys::channelRead(channelKey), text);
}

std::optional<QString> AppSettings::_stored(const QString& key) const {
    const auto pending = _pending.constFind(key);
    if (pending != _pending.constEnd()) return pending->text;
    return _settings.value(key);
}

// The last argument silences writeFailed on both failure paths of _store(); the returned future
// still carries the failure.
QFuture<void> AppSettings::saveImagesUploadsOfOperation(const QString& text) {
    return _store(QString(SettingKeys::imagesUploads), text, false);
}

QFuture<void> AppSettings::_store(const QString& key, const QString& text, bool report) {
    QFuture<void> written;
    // A throw here comes before _pending is touched, so there is no value to take back and no
    // change to announce.
    try {
        if (!_writeText) throw std::logic_error("настройки не подключены к базе");
        written = _writeText(key, text);
    } catch (const std::exception& error) {
        if (report) emit writeFailed(key, failureMessage(std::current_exception()), QString::fromUtf8(error.what()));
        return failedFuture(std::current_exception());
    }
    // Has to be read before the entry is made, as _stored() would give the new text afterwards.
    const std::optional<QString> before = _stored(key);
    Pending& pending = _pending[key];
    pending.text = text;
    // Writing "a" and then "b" at once leaves the text "b" with 2 writes; the first outcome lowers
    // that to 1 and keeps the entry, and only the second may remove it.
    ++pending.writes;
    // Slots run inside this call and may store another key, which can move the entries of
    // _pending, so the reference above must not be used after it.
    if (before != text) _onChanged({key});
    onOutcome(written, this, [this, key, report](const std::exception_ptr& failure) {
        auto found = _pending.find(key);
        const bool last = found != _pending.end() && --found->writes == 0;
        if (failure) {
            // The value read back is the stored one again.
            if (last) {
                // Compared before the erase, which makes the iterator invalid. With "1" stored and
                // "0" pending, a failed write announces the key again and readers get "1".
                const bool differs = _settings.value(key) != found->text;
                _pending.erase(found);
                if (differs) _onChanged({key});
            }
            if (report) emit writeFailed(key, failureMessage(failure), failureDetail(failure));
        } else if (last && _settings.value(key) == found->text) {
            // If the settings do not hold the text yet, the entry stays with 0 writes and
            // _onStoredChanged() removes it later.
            _pending.erase(found);
        }
    });
    return written;
}

void AppSettings::_onStoredChanged(const QSet<QString>& keys) {
    // A written value is read from the settings again once they hold it and no write of it is
    // under way (a reading of an earlier state may come first); what readers see does not change
    // then, so only the keys without a written value announce a change.
    QSet<QString> changed;
    for (const QString& key : keys) {
        const auto found = _pending.find(key);
        if (found == _pending.end())
            changed.insert(key);
        else if (found->writes == 0 && _settings.value(key) == found->text)
            _pending.erase(found);
    }
    if (!changed.isEmpty()) _onChanged(changed);
}

void AppSettings::_onChanged(const QSet<QString>& keys) {
#define TARVOLT_SETTING_CHANGED(name, Name, key, rule, fallback) \
    if (keys.contains(SettingKeys::name)) emit name##Changed();
    TARVOLT_APP_SETTINGS(TARVOLT_SETTING_CHANGED)
#undef TARVOLT_SETTING_CHANGED
    static const QString mutePrefix = AppSettingKeys::nodeMuted(0).chopped(1);
    // The number 0 is one character, so chopping it off "node.note.0" leaves the prefix
    // "node.note.".
    static const QString notePrefix = AppSettingKeys::nodeNote(0).chopped(1);
    static const QString directReadPrefix = AppSettingKeys::directRead(0).chopped(1);
    // An empty channel key adds nothing to the prefix, so nothing is chopped here.
    static const QString channelReadPrefix = AppSettingKeys::channelRead(QString());
    bool marks = false;
    for (const QString& key : keys) {
        // Collected over the whole set, so that several markers changed together give one signal.
        marks = marks || key.startsWith(directReadPrefix) || key.startsWith(channelReadPrefix);
        bool ok = false;
        if (key.startsWith(mutePrefix)) {
            // "node.mute.123" gives 123; a rest that is not a number leaves ok false and sends no
            // signal.
            const qint64 num = key.mid(mutePrefix.size()).toLongLong(&ok);
            if (ok) emit nodeMutedChanged(num);
        } else if (key.startsWith(notePrefix)) {
            const qint64 num = key.mid(notePrefix.size()).toLongLong(&ok);
            if (ok) emit nodeNoteChanged(num);
        }
    }
    if (marks) emit readMarksChanged();
    if (!keys.isEmpty()) emit anyChanged();
}

// Takes no keys and compares none: it keeps the order of _onChanged(), with anyChanged last.
void AppSettings::_emitAll() {
#define TARVOLT_SETTING_EMIT(name, Name, key, rule, fallback) emit name##Changed();
    TARVOLT_APP_SETTINGS(TARVOLT_SETTING_EMIT)
#undef TARVOLT_SETTING_EMIT
    emit nodeMutedChanged(-1);
    emit nodeNoteChanged(-1);
    emit readMarksChanged();
    emit anyChanged();
}
