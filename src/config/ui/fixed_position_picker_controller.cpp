/*
 * Keeps the pin's point, its texts and the error line in step while the user drags or types, and
 * turns the texts into a position on save. A new start or a drag rewrites both point and texts,
 * while typing moves just the point. Saving parses the texts it is given, not the stored point,
 * then emits accepted and answers the shared choice, which passes the position on if a card is
 * waiting.
 */
#include "config/ui/fixed_position_picker_controller.h"

#include "app/provider_container.h"
#include "config/ui/fixed_position_choice.h"
#include "map/map_providers.h"
#include "mesh/position_sharer.h"
#include "settings/radio_config.h"

#include <algorithm>
#include <cmath>

FixedPositionPickerController::FixedPositionPickerController(ConfigContext* context, QObject* parent)
    : QObject(parent), ConfigLink(context) {
    // Runs without a context too, so the texts are filled before the page first reads them.
    _startAtOwnNode();
    if (context) contextSet();
}

void FixedPositionPickerController::contextSet() {
    _startAtOwnNode();
    if (ProviderContainer* container = program().container)
        connect(&container->mapProviders(), &MapProviders::mapStyleChanged, this,
                &FixedPositionPickerController::mapStyleChanged);
}

void FixedPositionPickerController::_startAtOwnNode() {
    // The own node's position, when it has one.
    const ConfigContext::Values& linked = program();
    const std::optional<Node> own = linked.radioConfig ? linked.radioConfig->ownNode()->node() : std::nullopt;
    // Presence is tested, not the number: a node at latitude 0 counts as placed.
    const bool placed = own && own->latitude && own->longitude;
    start(placed, placed ? *own->latitude : 0, placed ? *own->longitude : 0,
          own && own->altitude ? QString::number(*own->altitude) : QString());
}

QString FixedPositionPickerController::mapStyle() const {
    ProviderContainer* container = program().container;
    return container ? container->mapProviders().mapStyleText() : mapStyleName(MapStyle::automatic);
}

void FixedPositionPickerController::start(bool hasInitial, double latitude, double longitude, const QString& altitude) {
    _hasInitial = hasInitial;
    _lat = hasInitial ? latitude : defaultLatitude;
    _lon = hasInitial ? longitude : defaultLongitude;
    // Six decimals in every case: 59.94 shows as "59.940000".
    _latText = QString::number(_lat, 'f', 6);
    _lonText = QString::number(_lon, 'f', 6);
    _altText = altitude;
    emit pointChanged();
    emit textsChanged();
    _setError({});
}

void FixedPositionPickerController::dragTo(double latitude, double longitude) {
    _lat = latitude;
    _lon = longitude;
    _latText = QString::number(_lat, 'f', 6);
    _lonText = QString::number(_lon, 'f', 6);
    emit pointChanged();
    emit textsChanged();
    _setError({});
}

bool FixedPositionPickerController::typed(const QString& latitude, const QString& longitude) {
    // The altitude is left out, so an unfinished one cannot hold the pin back. The stored texts
    // are not touched, or the input would be reformatted while the user types.
    const std::optional<PositionFix> fix = manualFix(latitude, longitude, QString(), QDateTime::currentDateTime());
    if (!fix) return false;
    _lat = fix->lat;
    _lon = fix->lon;
    emit pointChanged();
    return true;
}

// Keeps the fraction and stops at the bounds: 17.4 plus 1 gives 18.4, 18.6 plus 1 gives 19.
double FixedPositionPickerController::zoomAfter(double zoom, int step) {
    return std::clamp(zoom + step, double(minZoom), double(maxZoom));
}

// The grab area lies mostly above the pin's point, edges included: for a pin at (100, 100), x from
// 64 to 136 and y from 36 to 108.
bool FixedPositionPickerController::hitsPin(QPointF pin, QPointF pointer) {
    return pointer.x() >= pin.x() - 36 && pointer.x() <= pin.x() + 36 && pointer.y() >= pin.y() - 64 &&
           pointer.y() <= pin.y() + 8;
}

bool FixedPositionPickerController::save(const QString& latitude, const QString& longitude, const QString& altitude) {
    const std::optional<PositionFix> fix = manualFix(latitude, longitude, altitude, QDateTime::currentDateTime());
    if (!fix) {
        _setError(QStringLiteral("Проверьте широту, долготу и высоту"));
        return false;
    }
    _setError({});
    // The 0.0 stands in for a missing altitude; the flag before it tells that from a typed 0.
    emit accepted(fix->lat, fix->lon, fix->altitude.has_value(), fix->altitude.value_or(0.0));
    FixedPositionChoice::shared().answer(fix->lat, fix->lon, fix->altitude.has_value(), fix->altitude.value_or(0.0));
    return true;
}

void FixedPositionPickerController::_setError(const QString& error) {
    if (_error == error) return;
    _error = error;
    emit errorChanged();
}
