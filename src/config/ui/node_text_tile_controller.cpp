/*
 * Picks a text by its key, asks the node for it and follows the stored copy, while `_content`
 * holds what is typed. `_loaded` remembers the stored text last taken over, and its difference
 * from `_content` is what makes a save possible. A save leaves `_loaded` alone: it moves on only
 * in `_follow`, when the stored section reports new text.
 */
#include "config/ui/node_text_tile_controller.h"

#include "config/admin_settings.h"
#include "config/failure_text.h"
#include "config/node_text.h"
#include "core/async/future_outcome.h"
#include "settings/radio_config.h"
#include "store/live_sources.h"

NodeTextTileController::NodeTextTileController(ConfigContext* context, QObject* parent)
    : QObject(parent), ConfigLink(context) {}

NodeTextTileController::~NodeTextTileController() = default;

void NodeTextTileController::setTextKey(const QString& key) {
    // An unknown key is not remembered, so a valid one can still follow it; after that the choice
    // is final.
    if (!_key.isEmpty() || key.isEmpty()) return;
    if (key == NodeText::ringtone().key())
        _text = &NodeText::ringtone();
    else if (key == NodeText::cannedMessages().key())
        _text = &NodeText::cannedMessages();
    else
        return;
    _key = key;
    emit textKeyChanged();
    const ConfigContext::Values& linked = program();
    if (!linked.complete()) return;
    // The node's answer is stored when it arrives and shows through the stored copy.
    (void)_text->fetch(*linked.admin);
    _stored = linked.radioConfig->nodeText(_key);
    connect(_stored, &StoredSection::changed, this, &NodeTextTileController::_follow);
    // Takes over a copy that was stored before the connection was made.
    _follow();
}

QString NodeTextTileController::title() const { return _text ? _text->title() : QString(); }

QString NodeTextTileController::help() const { return _text ? _text->help() : QString(); }

QString NodeTextTileController::counter() const {
    if (!_text) return {};
    return QString::number(_text->lengthOf(_content)) + QLatin1Char('/') + QString::number(_text->limit());
}

QString NodeTextTileController::error() const { return _text ? _text->check(_content).value_or(QString()) : QString(); }

bool NodeTextTileController::canSave() const {
    return _text && !_busy && _content != _loaded.value_or(QString()) && !_text->check(_content);
}

void NodeTextTileController::_follow() {
    const std::optional<QString> stored = _stored ? _stored->text() : std::nullopt;
    // Compares with `_loaded`, not `_content`, so a signal without new text does not wipe out
    // typing. With "abc" loaded and "abcd" typed, a stored "abc" changes nothing, while a stored
    // "xyz" replaces both.
    if (!stored || stored == _loaded) return;
    _loaded = stored;
    _content = *stored;
    emit replaced();
    emit changed();
}

void NodeTextTileController::edit(const QString& content) {
    if (_busy || content == _content) return;
    // `replaced` is not sent here, since the text came from the input itself.
    _content = content;
    emit changed();
}

void NodeTextTileController::save() {
    const ConfigContext::Values& linked = program();
    if (!canSave() || !linked.complete()) return;
    // Set before the signal and the call, so that `canSave` refuses a second save and `edit`
    // refuses typing until the outcome arrives.
    _busy = true;
    emit changed();
    QFuture<bool> saving;
    try {
        saving = _text->save(*linked.admin, linked.sources->database(), _content);
    } catch (...) {
        // A save that throws at once becomes a failed future, so both kinds of failure reach the
        // handler below, which clears `_busy`.
        saving = QtFuture::makeExceptionalFuture<bool>(std::current_exception());
    }
    // `ok` is empty when there is a failure, so it may be read only after `failure` has been ruled
    // out.
    onOutcome(saving, this, [this](std::optional<bool> ok, std::exception_ptr failure) {
        _busy = false;
        emit changed();
        if (failure)
            emit toast(QStringLiteral("Ошибка: ") + failureText(failure), Error);
        else if (*ok)
            emit toast(QStringLiteral("Сохранено"), Success);
        else
            emit toast(QStringLiteral("Нода не подтвердила"), Error);
    });
}
