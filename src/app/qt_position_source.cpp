/*
 * Answers one-shot position requests through QtPositioning as futures. The platform source is
 * created by the first enabled() call, and a request passes that check before it touches the
 * source. It then connects two handlers to the source, one for a position and one for an error;
 * whichever settles the promise first drops both connections. The source is shared, so requests
 * that overlap hear the same signals.
 */
#include "app/qt_position_source.h"

#include <QGeoPositionInfoSource>
#include <QPromise>

#include <memory>

QtPositionSource::QtPositionSource(QObject* parent) : QObject(parent) {}

QtPositionSource::~QtPositionSource() = default;

bool QtPositionSource::enabled() {
    // Creation is tried once, and a null result is remembered as well: a service that appears
    // later is not picked up by this object.
    if (!_tried) {
        _tried = true;
        _source = QGeoPositionInfoSource::createDefaultSource(this);
        if (_source) _source->setPreferredPositioningMethods(QGeoPositionInfoSource::SatellitePositioningMethods);
    }
    // The methods are asked for at each call, so the answer can change while the source object
    // stays the same.
    return _source && _source->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
}

QFuture<SourcePosition> QtPositionSource::currentPosition(std::chrono::milliseconds limit) {
    // QPromise can only be moved, yet both handlers need it, so they hold it through a shared
    // pointer that also keeps it alive after this method returns.
    auto promise = std::make_shared<QPromise<SourcePosition>>();
    QFuture<SourcePosition> future = promise->future();
    promise->start();
    // The refusal travels in a future that is already finished, so the caller handles it in the
    // same place as a later error.
    if (!enabled()) {
        promise->setException(std::make_exception_ptr(
            PositionSourceError(PositionSourceError::Kind::closed, QStringLiteral("геолокация выключена"))));
        promise->finish();
        return future;
    }
    // Seen by both handlers of this request: once one has settled the promise, the other must not
    // add a second result or exception.
    auto done = std::make_shared<bool>(false);
    auto connections = std::make_shared<QList<QMetaObject::Connection>>();
    auto finish = [done, connections] {
        *done = true;
        for (const QMetaObject::Connection& c : *connections) QObject::disconnect(c);
    };
    connections->append(connect(_source, &QGeoPositionInfoSource::positionUpdated, this,
                                [promise, done, finish](const QGeoPositionInfo& info) {
                                    if (*done) return;
                                    finish();
                                    const QGeoCoordinate c = info.coordinate();
                                    SourcePosition position{c.latitude(), c.longitude(), std::nullopt};
                                    // A two-dimensional coordinate has NaN as its altitude, so the
                                    // field is filled for a 3D one only and otherwise stays empty.
                                    if (c.type() == QGeoCoordinate::Coordinate3D) position.altitude = c.altitude();
                                    promise->addResult(position);
                                    promise->finish();
                                }));
    connections->append(connect(_source, &QGeoPositionInfoSource::errorOccurred, this,
                                [promise, done, finish](QGeoPositionInfoSource::Error error) {
                                    // NoError is no failure, so the request goes on waiting with
                                    // its connections intact.
                                    if (*done || error == QGeoPositionInfoSource::NoError) return;
                                    finish();
                                    PositionSourceError::Kind kind = PositionSourceError::Kind::other;
                                    QString text = QStringLiteral("служба геолокации не ответила");
                                    if (error == QGeoPositionInfoSource::AccessError) {
                                        kind = PositionSourceError::Kind::accessDenied;
                                        text = QStringLiteral("нет доступа к геолокации");
                                    } else if (error == QGeoPositionInfoSource::ClosedError) {
                                        kind = PositionSourceError::Kind::closed;
                                        text = QStringLiteral("геолокация выключена");
                                    } else if (error == QGeoPositionInfoSource::UpdateTimeoutError) {
                                        kind = PositionSourceError::Kind::timeout;
                                        text = QStringLiteral("координаты не получены за 30 секунд");
                                    }
                                    promise->setException(std::make_exception_ptr(PositionSourceError(kind, text)));
                                    promise->finish();
                                }));
    // Asked for only after both handlers are connected, so a signal emitted from within this call
    // is not lost. The limit goes over as whole milliseconds, 30 s as 30000.
    _source->requestUpdate(int(limit.count()));
    return future;
}
