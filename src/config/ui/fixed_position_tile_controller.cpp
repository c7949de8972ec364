/*
 * Drives the switch of the fixed position card and the writes behind it. Removing, taking the
 * computer's location and a position from the picker each hand _send a function that yields the
 * position, where an empty one means removal. _send marks the card busy, passes the result to
 * PositionSection::setFixed and reports the outcome, so one write runs at a time. The switch
 * itself shows the stored section or the local pending flag, and a single changed signal covers
 * all the properties.
 */
#include "config/ui/fixed_position_tile_controller.h"

#include "config/admin_settings.h"
#include "config/failure_text.h"
#include "config/position_section.h"
#include "config/ui/fixed_position_choice.h"
#include "core/async/future_outcome.h"
#include "mesh/position_fix.h"
#include "mesh/position_service.h"
#include "mesh/position_sharer.h"
#include "settings/radio_config.h"
#include "store/live_sources.h"

FixedPositionTileController::FixedPositionTileController(ConfigContext* context, QObject* parent)
    : QObject(parent), ConfigLink(context) {
    // The shared choice lives as long as the process; Qt drops this connection when the card is
    // destroyed.
    connect(&FixedPositionChoice::shared(), &FixedPositionChoice::chosen, this,
            &FixedPositionTileController::setManual);
    if (context) contextSet();
}

void FixedPositionTileController::contextSet() {
    const ConfigContext::Values& linked = program();
    if (!linked.complete()) return;
    _section = linked.radioConfig->config(QStringLiteral("position"));
    connect(_section, &StoredSection::changed, this, &FixedPositionTileController::changed);
    connect(linked.radioConfig->ownNode(), &OwnNode::changed, this, &FixedPositionTileController::changed);
    connect(linked.sources, &LiveSources::canSendChanged, this, &FixedPositionTileController::changed);
}

bool FixedPositionTileController::stored() const {
    // A section that is not linked or has no config yet counts as no fixed position.
    return _section && _section->config() && _section->config()->position().fixed_position();
}

bool FixedPositionTileController::commandsEnabled() const {
    const ConfigContext::Values& linked = program();
    return linked.sources && linked.sources->canSend() && !_busy;
}

QString FixedPositionTileController::subtitle() const {
    if (_pending && !stored()) return QStringLiteral("Позиция ещё не задана — выберите, откуда её взять");
    return QStringLiteral(
        "The last known latitude, longitude and altitude are broadcast over the mesh on the "
        "position interval, rather than a live GPS fix.");
}

void FixedPositionTileController::askManual() { FixedPositionChoice::shared().ask(); }

// Sends nothing itself. Switching on sets the pending flag until a position is written; switching
// off a stored position returns true and leaves the change to remove; switching off a merely
// pending one clears the flag.
bool FixedPositionTileController::toggle(bool on) {
    if (!commandsEnabled()) {
        // Nothing changed here, but the signal makes the switch read its value again and drop the
        // user's flip.
        emit changed();
        return false;
    }
    if (on) {
        _pending = true;
        emit changed();
        return false;
    }
    if (stored()) {
        emit changed();  // the switch stays on until the user answered
        return true;
    }
    _pending = false;
    emit changed();
    return false;
}

void FixedPositionTileController::remove() {
    if (!commandsEnabled()) return;
    // The empty position goes through the same path as a real one, so removal gets the same busy
    // state and error reports.
    _send([] { return QtFuture::makeReadyFuture(std::optional<durazodaze::Position>()); });
}

void FixedPositionTileController::fromPhone() {
    const ConfigContext::Values& linked = program();
    if (!commandsEnabled()) return;
    PositionSource* source = linked.positionSource ? linked.positionSource() : nullptr;
    _send([source]() -> QFuture<std::optional<durazodaze::Position>> {
        // A missing location source becomes a failed future rather than an early return, so the
        // user sees it through the same failed signal as a failed write.
        if (!source)
            return QtFuture::makeExceptionalFuture<std::optional<durazodaze::Position>>(
                std::make_exception_ptr(std::runtime_error("геолокация на компьютере недоступна")));
        return phoneFix(*source).then(QtFuture::Launch::Sync, [](const PositionFix& fix) {
            return std::optional<durazodaze::Position>(positionOf(fix));
        });
    });
}

void FixedPositionTileController::setManual(double latitude, double longitude, bool hasAltitude, double altitude) {
    // The position the user chose goes out even when the radio went away while the picker was
    // open: the write then fails and says why. Only a write already running keeps it back.
    if (_busy) return;
    PositionFix fix;
    fix.lat = latitude;
    fix.lon = longitude;
    // Without an altitude the fix's field stays unset, so the 0 the picker passes along is not
    // taken for a height.
    if (hasAltitude) fix.altitude = altitude;
    fix.time = QDateTime::currentDateTime();
    durazodaze::Position position = positionOf(fix);
    // Set after positionOf, so that the manual source is what goes out whatever the conversion
    // filled in.
    position.set_location_source(durazodaze::Position_LocSource_LOC_MANUAL);
    _send([position] { return QtFuture::makeReadyFuture(std::optional<durazodaze::Position>(position)); });
}

void FixedPositionTileController::_send(std::function<QFuture<std::optional<durazodaze::Position>>()> source) {
    const ConfigContext::Values& linked = program();
    // Checked before the card turns busy: returning later would leave it busy with no outcome to
    // free it.
    if (!linked.complete()) return;
    _busy = true;
    emit changed();
    // The admin settings and the stored section are copied and captured by value, because the
    // continuation may run after the links or the section have changed. It does not capture the
    // card, which may be gone by then.
    const AdminSettings admin = *linked.admin;
    AppDatabase* database = &linked.sources->database();
    const durazodaze::Config_PositionConfig stored =
        _section && _section->config() ? _section->config()->position() : durazodaze::Config_PositionConfig();
    // The source is called here, once the card is busy, so a slow location request already blocks
    // further commands. If it fails, Qt skips the continuation, setFixed is not called and the
    // exception travels on to the outcome. unwrap flattens the nested future into the write's own
    // result.
    QFuture<bool> done = source()
                             .then(QtFuture::Launch::Sync,
                                   [admin, database, stored](const std::optional<durazodaze::Position>& position) {
                                       return PositionSection::setFixed(admin, *database, stored, position);
                                   })
                             .unwrap();
    onOutcome(done, this, [this](std::optional<bool> ok, std::exception_ptr failure) {
        // Freed before changed goes out, so the page reads the commands as enabled again.
        _busy = false;
        // The result may be read only without a failure. After a failure or a refusal the pending
        // flag stays as it was, so a switch just turned on does not jump back and the user can try
        // again.
        if (!failure && *ok) _pending = false;
        emit changed();
        if (failure)
            emit failed(failureText(failure));
        else if (!*ok)
            emit failed(QStringLiteral("Нода не подтвердила команду"));
    });
}
