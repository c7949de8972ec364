/*
 * Drives one radio section page from the stored configuration to the form and back. The address
 * picks the section, _bind connects the sources the page depends on, and their signals end in
 * _rebuild, which works out the page state, the payload, the capabilities and the form's values.
 * save() hands the edited values, with the payload and capabilities of the latest editing round,
 * to the section's own save. _view keeps what was last published, so changed is emitted just for
 * real differences.
 */
#include "config/ui/config_section_controller.h"

#include "app/provider_container.h"
#include "config/admin_settings.h"
#include "config/device_section.h"
#include "core/async/future_outcome.h"
#include "core/radio/radio_session.h"
#include "settings/radio_config.h"
#include "store/app_database.h"
#include "store/live_sources.h"
#include "store/sql/live_query.h"

#include <QTimer>

ConfigSectionController::ConfigSectionController(ConfigContext* context, QObject* parent)
    : QObject(parent), ConfigLink(context) {}

// Defined here because the header only forward-declares LiveQuery, and destroying the unique_ptr
// needs the complete type.
ConfigSectionController::~ConfigSectionController() = default;

void ConfigSectionController::setAddress(const QString& address) {
    // The page follows the router's location until that names a section; from then on it is that
    // section's page for good (a picker pushed over it moves the location, not the page).
    if (_spec || address.isEmpty() || address == _address) return;
    _address = address;
    // The last segment decides: "/settings/mqtt" looks up "mqtt". An address that names no section
    // leaves _spec null, so _bind does nothing and a later address is still taken.
    _spec = configsections::byRoute(address.section(QLatin1Char('/'), -1));
    emit addressChanged();
    _bind();
}

const OwnDevice* ConfigSectionController::ownDevice() const {
    const ConfigContext::Values& linked = program();
    return linked.complete() ? linked.radioConfig->ownDevice() : nullptr;
}

const std::optional<Node>& ConfigSectionController::ownNode() const {
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call.
    static const std::optional<Node> none;
    const ConfigContext::Values& linked = program();
    return linked.complete() ? linked.radioConfig->ownNode()->node() : none;
}

QString ConfigSectionController::inlineGroup() const {
    return _spec && _spec->fixedPositionInline ? configsections::fixedPositionGroup() : QString();
}

void ConfigSectionController::_bind() {
    const ConfigContext::Values& linked = program();
    // Gets past this check at most once per page, since setAddress stops calling after a section
    // is found; a second pass would double every connection below.
    if (!_spec || !linked.complete()) return;
    RadioConfig& config = *linked.radioConfig;
    _section = _spec->module ? config.moduleConfig(_spec->key) : config.config(_spec->key);
    connect(_section, &StoredSection::changed, this, &ConfigSectionController::_rebuild);
    connect(config.ownDevice(), &OwnDevice::changed, this, &ConfigSectionController::_rebuild);
    connect(config.ownNode(), &OwnNode::changed, this, &ConfigSectionController::_rebuild);
    LiveSources* sources = linked.sources;
    connect(sources, &LiveSources::ownNodeNumChanged, this, &ConfigSectionController::_rebuild);
    connect(sources, &LiveSources::canSendChanged, this, &ConfigSectionController::_rebuild);
    // A channel watch belongs to the database it was made from, so another active database needs a
    // new watch and not just a rebuild.
    connect(sources, &LiveSources::databaseChanged, this, &ConfigSectionController::_bindChannels);
    _bindChannels();
}

void ConfigSectionController::_bindChannels() {
    // Forgets the rows of the previous database first, so that the rebuild below does not work out
    // capabilities from them.
    _channels.reset();
    _channelsWatch = program().sources->database().watchChannels(this, [this](const QList<MeshChannel>& rows) {
        _channels = rows;
        _rebuild();
    });
    // Shows the page without waiting for the rows; until they arrive the channels count as an
    // empty list.
    _rebuild();
}

void ConfigSectionController::_rebuild() {
    const ConfigContext::Values& linked = program();
    if (!_spec || !_section || !linked.complete()) return;
    const RadioConfig& config = *linked.radioConfig;
    const OwnDevice& device = *config.ownDevice();
    const std::optional<Node>& ownNode = config.ownNode()->node();

    View view;
    view.canSend = linked.sources->canSend();
    view.page = sectionpage::view(linked.sources->ownNodeNum().has_value(), _section->error(), _section->ready(),
                                  _section->present(), device.error(), device.ready());

    // The payload and capabilities are refreshed only while editing; in the other states they keep
    // their last values, and so does a form already made.
    if (view.page.state == SectionPageState::editing) {
        if (_spec->module)
            _payload.module = *_section->moduleConfig();
        else
            _payload.config = *_section->config();
        _caps = sectionpage::capabilities(device.firmware(), device.metadata(), ownNode,
                                          _channels.value_or(QList<MeshChannel>()));
        const ValuesMap values = _spec->read(_payload);
        // The field list comes from the capabilities of this first editing round. Later rounds
        // update _caps for the save but leave the fields as they are.
        if (!_form) {
            ++_fieldBuilds;
            _form = std::make_unique<SettingsForm>(_spec->fields(_caps), values, _spec->adjust, _spec->check);
            // The model is built over the form, and is declared after it in the class so that it
            // is destroyed first.
            _formModel = std::make_unique<SettingsFormModel>(*_form);
            connect(_form.get(), &SettingsForm::changed, this, &ConfigSectionController::_rebuild);
            emit formChanged();
        } else if (!(_form->values() == values) && !_form->dirty() && !_form->saving()) {
            // Reached only when the stored values differ and the form has neither unsaved edits
            // nor a running save, so a change arriving from the radio does not overwrite the
            // user's input.
            _reloadLater(values);
        }
    }
    if (_formModel) _formModel->setLocked(!view.canSend);

    const ValuesMap values = _form ? _form->values() : ValuesMap();
    if (_spec->fixedPositionInline) {
        const bool storedFixed = _section->config() && _section->config()->position().fixed_position();
        // Uses the form's current values, so the card follows unsaved edits. With a stored fixed
        // position it shows whatever gpsMode is; without one, a gpsMode of 0 shows it and 1 hides
        // it.
        view.showFixedPosition = storedFixed || (_form && intIn(values, QStringLiteral("gpsMode")) != 1);
    }

    // Emitted on each rebuild, even when the view is equal: the extra views also read form values,
    // nodes and channels, which View does not contain.
    emit inputsChanged();
    if (view == _view) return;
    _view = view;
    emit changed();
}

void ConfigSectionController::_reloadLater(const ValuesMap& values) {
    Q_UNUSED(values);
    // Several rebuilds in one round of the event loop share a single reload.
    if (_reloadQueued) return;
    _reloadQueued = true;
    // At the end of the current round of the event loop, so that no view is rebuilt while the
    // form changes under it; the stored section is read again then.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the checks, so that an early return does not block later reloads.
        _reloadQueued = false;
        // The conditions are tested again because the user may have started editing or saving
        // since the reload was queued.
        if (!_form || _form->dirty() || _form->saving() || !_section) return;
        if (_view.page.state != SectionPageState::editing) return;
        // Read from _payload at this point, so the reload takes the newest stored values and not
        // those that caused it to be queued.
        const ValuesMap values = _spec->read(_payload);
        if (!(_form->values() == values)) _form->reload(values);
    });
}

void ConfigSectionController::save() {
    const ConfigContext::Values& linked = program();
    if (!_form || !_spec || !linked.complete()) return;
    // The settings, payload and capabilities are copied into the closure, so it uses no member of
    // this controller. The database is the one active at this call, and spec points into the
    // static section table.
    const AdminSettings admin = *linked.admin;
    AppDatabase& database = linked.sources->database();
    const SectionPayload payload = _payload;
    const DeviceCapabilities caps = _caps;
    const ConfigSectionSpec* spec = _spec;
    ProviderContainer* container = linked.container;
    // The form shows how the save went (saving, then its error or the saved values).
    ignoreOutcome(
        _form->submit([admin, &database, payload, caps, spec, container](const ValuesMap& values, const ValuesMap&) {
            QFuture<bool> saved = spec->save(admin, database, payload, values, caps);
            if (!spec->refreshesNodes || !container) return saved;
            // Runs also when the page has gone meanwhile.
            return saved.then(QtFuture::Launch::Sync, [container](bool ok) {
                if (ok) container->radioProvider().refreshNodes();
                // Passes the result on, so that the form still learns whether the save succeeded.
                return ok;
            });
        }));
}

void ConfigSectionController::usePhoneTimeZone() {
    // Does nothing without a form, during a save, or on a page whose form has no tzdef field. It
    // changes the form only; the radio gets the value with the next save().
    if (!_form || _form->saving() || !_form->shape(QStringLiteral("tzdef"))) return;
    _form->set(QStringLiteral("tzdef"), DeviceSection::phoneTz());
}
