/*
 * Edits one channel slot through a form built from the stored slots. Starting needs a complete
 * program and happens once, either from the constructor that takes an index or when QML has set
 * the properties. The form is then made as soon as the slots are known, and the key button, the
 * name warning and saving all work on that form's values. Saving passes the settings the form was
 * made from together with the edited values to ChannelEdit, and a confirmed write ends in `saved`.
 */
#include "config/ui/channel_edit_controller.h"

#include "config/admin_settings.h"
#include "config/channel_edit.h"
#include "config/settings_form.h"
#include "config/ui/live_channels.h"
#include "store/app_database.h"
#include "store/live_sources.h"

#include <QPointer>

ChannelEditController::ChannelEditController(ConfigContext* context, QObject* parent)
    : QObject(parent), ConfigLink(context) {}

ChannelEditController::ChannelEditController(ConfigContext* context, int index, bool isNew, QObject* parent)
    : QObject(parent), ConfigLink(context), _index(index), _isNew(isNew) {
    _start();
}

ChannelEditController::~ChannelEditController() {
    // The form's model follows the form: it goes first.
    delete _formModel;
}

void ChannelEditController::setIndex(int index) {
    // The slot is fixed once started, because the form is made from it and is not made again.
    if (_started || index == _index) return;
    _index = index;
    emit indexChanged();
}

void ChannelEditController::setIsNew(bool isNew) {
    if (_started || isNew == _isNew) return;
    _isNew = isNew;
    emit indexChanged();
}

void ChannelEditController::componentComplete() { _start(); }

void ChannelEditController::_start() {
    // `_started` is set only after the program proves complete, so a call made too early does not
    // use up the single start.
    if (_started || !program().complete()) return;
    _started = true;
    connect(program().sources, &LiveSources::canSendChanged, this, &ChannelEditController::changed);
    _channels = new LiveChannels(*program().sources, this);
    connect(_channels, &LiveChannels::changed, this, &ChannelEditController::_make);
    // Called directly as well, for slots that are already known; otherwise the connection above
    // brings the call later.
    _make();
}

void ChannelEditController::_make() {
    // The first test keeps later reports from rebuilding the form, the second waits for the slots.
    if (_form || !_channels->known()) return;
    std::optional<MeshChannel> row;
    for (const MeshChannel& r : _channels->rows()) {
        if (r.index == _index) {
            row = r;
            break;
        }
    }
    ValuesMap values;
    int role = 0;
    // A slot that is not among the rows is treated as a new channel even when `_isNew` is false.
    if (row && !_isNew) {
        _base = ChannelEdit::settingsOf(*row);
        values = ChannelEdit::read(_base, int(row->role));
    } else {
        _base = durazodaze::ChannelSettings();
        values = ChannelEdit::fresh();
        // A new channel starts as changed: its role is set after the form is made. The primary
        // slot can only hold the primary channel.
        role = _index == 0 ? 1 : 2;
        values.insert(QStringLiteral("role"), 0);
    }
    _form = new SettingsForm(
        ChannelEdit::fields(), values, [](ValuesMap& v) { ChannelEdit::adjust(v); }, &ChannelEdit::check, this);
    if (role) _form->set(QStringLiteral("role"), role);
    _formModel = new SettingsFormModel(*_form, std::nullopt, this);
    // While the radio cannot send the fields ignore input; the save bar stays live.
    _formModel->setLocked(!canSend());
    // The model is the connection's context object, so the connection ends when the destructor
    // deletes it and the lambda is not called with a dead model.
    connect(program().sources, &LiveSources::canSendChanged, _formModel,
            [this](bool canSend) { _formModel->setLocked(!canSend); });
    connect(_form, &SettingsForm::changed, this, &ChannelEditController::changed);
    emit changed();
}

bool ChannelEditController::canSend() const { return program().sources && program().sources->canSend(); }

QString ChannelEditController::reservedNote() const {
    if (!_form) return {};
    const FieldValue name = _form->value(QStringLiteral("name"));
    const QString text = name.isText() ? name.toText() : QString();
    return ChannelEdit::isReserved(text) ? ChannelEdit::reservedNote(text) : QString();
}

bool ChannelEditController::keyButtonVisible() const {
    if (!_form) return false;
    const FieldValue size = _form->value(QStringLiteral("keySize"));
    // A size of 0, or a value that is not a number, hides the button.
    return size.isInt() && size.toInt() > 0;
}

bool ChannelEditController::keyButtonEnabled() const { return keyButtonVisible() && !_form->saving() && canSend(); }

void ChannelEditController::generateKey() {
    // Tested again here because the call can come from QML whatever the button shows; it also
    // ensures a positive size below.
    if (!keyButtonEnabled()) return;
    const int size = int(_form->value(QStringLiteral("keySize")).toInt());
    _form->set(QStringLiteral("key"), ChannelEdit::generateKey(size));
}

void ChannelEditController::save() {
    if (!_form || !program().complete()) return;
    const AdminSettings* admin = program().admin;
    // The submitted action captures copies of the base settings and the index rather than the
    // controller. The database is held weakly and tested when the action runs, where a closed one
    // becomes an exception.
    const QPointer<AppDatabase> database(&program().sources->database());
    const durazodaze::ChannelSettings base = _base;
    const int index = _index;
    const QPointer<ChannelEditController> self(this);
    _form
        ->submit([admin, database, base, index](const ValuesMap& values, const ValuesMap&) -> QFuture<bool> {
            if (!database) throw std::runtime_error("база данных ноды закрыта");
            return ChannelEdit::save(*admin, *database, base, index, values);
        })
        .then(this, [self](bool ok) {
            // When the node did not confirm, `saved` is not emitted and the page is not told to
            // close.
            if (self && ok) emit self->saved();
        });
}
