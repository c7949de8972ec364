/*
 * Keeps the edited values of a settings screen beside the last loaded or saved ones and derives
 * from the two whether the form is changed, valid and ready to save. Edits go through set(), a
 * save runs from submit() to _finish(), and reload() merges values arriving from the radio. Each
 * of these ends by emitting `changed`, on which views can read the state again.
 */
#include "config/settings_form.h"

#include "config/failure_text.h"

#include <QPromise>
#include <QSet>

#include <memory>
#include <stdexcept>

QString SettingsForm::unconfirmedText() { return QStringLiteral("Нода не подтвердила сохранение"); }

SettingsForm::SettingsForm(FieldShapes shapes, const ValuesMap& initial, Adjust adjust, Check check, QObject* parent)
    : QObject(parent),
      _shapes(std::move(shapes)),
      _adjust(std::move(adjust)),
      _check(std::move(check)),
      _initial(initial),
      _working(initial) {}

FieldShapePtr SettingsForm::shape(const QString& key) const { return findShape(_shapes, key); }

void SettingsForm::set(const QString& key, const FieldValue& value) {
    const FieldShapePtr found = shape(key);
    if (!found) throw std::logic_error("settings form has no field " + key.toStdString());
    _working.insert(key, found->normalize(value));
    // Runs after the insert, so the hook sees the new value and may still overrule it.
    if (_adjust) _adjust(_working);
    _submitError.reset();
    emit changed();
}

bool SettingsForm::dirty() const {
    for (const FieldShapePtr& shape : _shapes) {
        // Only keys with a shape are compared; a carried value that the adjust hook alters does
        // not by itself make the form dirty.
        if (!(_working.value(shape->key()) == _initial.value(shape->key()))) return true;
    }
    return false;
}

std::optional<QString> SettingsForm::formError() const { return _check ? _check(_working) : std::nullopt; }

bool SettingsForm::valid() const {
    if (formError()) return false;
    for (const FieldShapePtr& shape : _shapes) {
        if (shape->visible(_working) && shape->validate(_working.value(shape->key()))) return false;
    }
    return true;
}

std::optional<QString> SettingsForm::error(const QString& key) const {
    const FieldShapePtr found = shape(key);
    return found ? found->validate(_working.value(key)) : std::nullopt;
}

QList<FieldGroup> SettingsForm::groups() const {
    QList<FieldGroup> runs;
    for (const FieldShapePtr& shape : _shapes) {
        if (!shape->visible(_working)) continue;
        // Only neighbours are joined: shapes titled A, A, B, A give three groups. Hidden shapes
        // were skipped above and do not split a run.
        if (runs.isEmpty() || runs.last().title != shape->group()) runs.append({shape->group(), {}});
        runs.last().shapes.append(shape);
    }
    return runs;
}

QFuture<bool> SettingsForm::submit(SaveAction action) {
    QPromise<bool> promise;
    QFuture<bool> result = promise.future();
    promise.start();
    if (!canSave()) {
        promise.addResult(false);
        promise.finish();
        return result;
    }
    // Set before the action runs, so canSave() refuses a second submit meanwhile.
    _saving = true;
    _submitError.reset();
    emit changed();

    // QPromise can only be moved, yet both continuations below need it, hence the shared pointer.
    auto shared = std::make_shared<QPromise<bool>>(std::move(promise));
    QFuture<bool> running;
    try {
        running = action(values(), _initial);
    } catch (...) {
        // An action that throws before returning a future ends the save here, as the continuations
        // are not attached yet.
        _finish(false, failureText(std::current_exception()));
        shared->addResult(false);
        shared->finish();
        return result;
    }
    running
        .then(this,
              [this, shared](bool ok) {
                  _finish(ok, ok ? std::nullopt : std::optional<QString>(unconfirmedText()));
                  shared->addResult(ok);
                  shared->finish();
              })
        .onFailed(this, [this, shared]() {
            // Called while the failure is being handled: it is the current exception.
            const std::exception_ptr failure = std::current_exception();
            _finish(false, failure ? failureText(failure) : unconfirmedText());
            shared->addResult(false);
            shared->finish();
        });
    return result;
}

// Settles the state before emitting, and submit() calls it before giving its result, so listeners
// and waiters alike find saving() false.
void SettingsForm::_finish(bool ok, std::optional<QString> error) {
    if (ok)
        _initial = _working;
    else
        _submitError = std::move(error);
    _saving = false;
    emit changed();
}

void SettingsForm::reload(const ValuesMap& values) {
    QSet<QString> kept;
    for (const FieldShapePtr& shape : _shapes) {
        // Edited keys must be collected before _initial is replaced. With initial 5 and an
        // incoming 6, a working 7 stays and remains dirty, while a working 5 becomes 6.
        if (!(_working.value(shape->key()) == _initial.value(shape->key()))) kept.insert(shape->key());
    }
    _initial = values;
    for (const FieldShapePtr& shape : _shapes) {
        if (!kept.contains(shape->key())) _working.insert(shape->key(), values.value(shape->key()));
    }
    emit changed();
}
