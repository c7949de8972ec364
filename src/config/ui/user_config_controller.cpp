/*
 * Feeds the user page from the own node's database row, the own device and the stored status
 * section. Each source's signal ends in _rebuild, which works out the page state, makes or
 * refreshes the form and emits changed only when something shown differs. A new own node or
 * database goes through _bindRow first, which drops the old row and watches the new one. Saving
 * hands the form's values to UserSection::save and leaves the outcome to the form.
 */
#include "config/ui/user_config_controller.h"

#include "config/admin_settings.h"
#include "config/failure_text.h"
#include "config/settings_form.h"
#include "config/user_section.h"
#include "core/async/future_outcome.h"
#include "core/proto/enum_values.h"
#include "core/proto/node_id.h"
#include "settings/radio_config.h"
#include "store/app_database.h"
#include "store/live_sources.h"
#include "store/sql/live_query.h"
#include "store/tables/nodes_table.h"

#include <QTimer>

UserConfigController::UserConfigController(ConfigContext* context, QObject* parent)
    : QObject(parent), ConfigLink(context) {
    // Without a context nothing is connected here, and the page keeps its default values until
    // contextSet runs.
    if (context) contextSet();
}

void UserConfigController::contextSet() {
    const ConfigContext::Values& linked = program();
    // The connections and _bindRow below use these objects without further checks, so an
    // incomplete set stops here.
    if (!linked.complete()) return;
    _status = linked.radioConfig->moduleConfig(QStringLiteral("statusmessage"));
    connect(_status, &StoredSection::changed, this, &UserConfigController::_rebuild);
    connect(linked.radioConfig->ownDevice(), &OwnDevice::changed, this, &UserConfigController::_rebuild);
    connect(linked.sources, &LiveSources::ownNodeNumChanged, this, &UserConfigController::_bindRow);
    connect(linked.sources, &LiveSources::databaseChanged, this, &UserConfigController::_bindRow);
    connect(linked.sources, &LiveSources::canSendChanged, this, &UserConfigController::_rebuild);
    _bindRow();
}

// Defined here because destroying the unique_ptr to LiveQuery needs its complete type, which the
// header only declares.
UserConfigController::~UserConfigController() = default;

QString UserConfigController::hardwareModelName(qint64 hwModel) {
    if (const auto model = valueOf<durazodaze::HardwareModel>(hwModel)) return enumName(*model);
    return QString::number(hwModel);
}

// Everything known of the former row is dropped before the new watch starts, so that a change of
// node or database never shows the old node's names under the new number. Without an own node no
// watch is made, and _rebuild still runs to show that.
void UserConfigController::_bindRow() {
    const ConfigContext::Values& linked = program();
    _rowWatch.reset();
    _rowReady = false;
    _rowError.clear();
    _row.reset();
    if (const std::optional<quint32> own = linked.sources->ownNodeNum()) {
        _rowWatch = linked.sources->database().nodes().watchOne(
            SqlExpr(QStringLiteral("\"num\" = ?"), {QVariant(qlonglong(*own))}), this,
            [this](const std::optional<Node>& row) {
                _rowReady = true;
                _rowError.clear();
                _row = row;
                _rebuild();
            },
            [this](std::exception_ptr failure) {
                // A failed read counts as an answer too: the page can then show the error instead
                // of waiting on.
                _rowReady = true;
                _rowError = failureText(failure);
                _rebuild();
            });
    }
    _rebuild();
}

void UserConfigController::_rebuild() {
    const ConfigContext::Values& linked = program();
    if (!linked.complete()) return;
    const OwnDevice& device = *linked.radioConfig->ownDevice();
    const std::optional<quint32> own = linked.sources->ownNodeNum();
    const SectionPageView page =
        sectionpage::userView(own, _rowError, _rowReady, _row.has_value(), device.error(), device.ready());
    // Compared before _page is overwritten, otherwise a change of state or message would go
    // unnoticed.
    bool changedNow = !(page == _page);
    _page = page;
    if (_canSend != linked.sources->canSend()) {
        _canSend = linked.sources->canSend();
        changedNow = true;
    }

    // _row holds a value in this state, and the code below relies on it. Leaving the state does
    // not destroy the form, so unsaved edits are still there when editing returns.
    if (page.state == SectionPageState::editing) {
        const ValuesMap values = _storedValues();
        if (!_form) {
            _form = std::make_unique<SettingsForm>(UserSection::fields(device.firmware(), _statusSupported()), values);
            _formModel = std::make_unique<SettingsFormModel>(*_form, QStringLiteral("Сведения о пользователе"));
            emit formChanged();
        } else if (!(_form->values() == values) && !_form->dirty() && !_form->saving() && !_reloadQueued) {
            _reloadQueued = true;
            // At the end of the frame, with the values as they are then: a change that arrives
            // in between (the row, then the status) is taken too.
            QTimer::singleShot(0, this, [this] {
                _reloadQueued = false;
                // Checked again because the user may have typed, a save may have begun or the row
                // may have gone since the timer was set; _storedValues must not run without a row.
                if (!_form || _form->dirty() || _form->saving() || _page.state != SectionPageState::editing) return;
                const ValuesMap latest = _storedValues();
                if (!(_form->values() == latest)) _form->reload(latest);
            });
        }
        const QString nodeId = nodeIdString(quint64(_row->num));
        const QString hardware = hardwareModelName(_row->hwModel);
        QString prompt = QStringLiteral("Сохранить конфигурацию пользователя в %s?");
        prompt.replace(QStringLiteral("%s"), _row->longName.isEmpty() ? nodeId : _row->longName);
        if (nodeId != _nodeId || hardware != _hardwareModel || prompt != _prompt) {
            _nodeId = nodeId;
            _hardwareModel = hardware;
            _prompt = prompt;
            changedNow = true;
        }
    }
    // Applied on every pass, also outside the editing state, so that a kept form follows the
    // radio's ability to send.
    if (_formModel) _formModel->setLocked(!_canSend);
    if (changedNow) emit changed();
}

bool UserConfigController::_statusSupported() const {
    const OwnDevice& device = *program().radioConfig->ownDevice();
    // A null pointer stands for metadata that has not come; supportsStatusMessage then treats no
    // module as excluded.
    const durazodaze::DeviceMetadata* metadata = device.metadata() ? &*device.metadata() : nullptr;
    const bool statusPresent = _status && _status->moduleConfig().has_value();
    return UserSection::supportsStatusMessage(device.firmware(), metadata, statusPresent);
}

ValuesMap UserConfigController::_storedValues() const {
    // Reading the section without a check here rests on _statusSupported, which is true only when
    // the stored section exists.
    const std::optional<QString> status =
        _statusSupported()
            ? std::optional<QString>(QString::fromStdString(_status->moduleConfig()->statusmessage().node_status()))
            : std::nullopt;
    return UserSection::read(*_row, status);
}

void UserConfigController::save() {
    const ConfigContext::Values& linked = program();
    if (!_form || !_row || !linked.complete()) return;
    // Copied, as the lambda below may run after this function has returned. The node number is
    // likewise fixed now, so the save stays with the node whose row was shown.
    const AdminSettings admin = *linked.admin;
    AppDatabase& database = linked.sources->database();
    const quint32 own = quint32(_row->num);
    // The form shows how the save went (saving, then its error or the saved values).
    ignoreOutcome(_form->submit([admin, &database, own](const ValuesMap& values, const ValuesMap& initial) {
        return UserSection::save(admin, database, own, values, initial);
    }));
}
