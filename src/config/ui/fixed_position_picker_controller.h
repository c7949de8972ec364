#pragma once

#include "config/ui/config_link.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointF>
#include <QString>

// The manual choice of the fixed position, a page of its own: the pin's point, the three typed
// texts, the error line and the stored map style the map is drawn in. It starts at the own
// node's position (St Petersburg without one) and hands a saved position back to the fixed
// position card that opened it (FixedPositionChoice). The map and its gestures are the page's;
// the rules are here.
class FixedPositionPickerController : public QObject, public ConfigLink {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(double latitude READ latitude NOTIFY pointChanged)
    Q_PROPERTY(double longitude READ longitude NOTIFY pointChanged)
    Q_PROPERTY(QString latitudeText READ latitudeText NOTIFY textsChanged)
    Q_PROPERTY(QString longitudeText READ longitudeText NOTIFY textsChanged)
    Q_PROPERTY(QString altitudeText READ altitudeText NOTIFY textsChanged)
    Q_PROPERTY(double initialZoom READ initialZoom NOTIFY pointChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    // The stored map style ("map.style": auto, light, dark or topo), as the map page draws it.
    Q_PROPERTY(QString mapStyle READ mapStyle NOTIFY mapStyleChanged)

public:
    static constexpr double defaultLatitude = 59.94;
    static constexpr double defaultLongitude = 30.31;
    static constexpr int minZoom = 2;
    static constexpr int maxZoom = 19;

    explicit FixedPositionPickerController(ConfigContext* context = nullptr, QObject* parent = nullptr);

    double latitude() const { return _lat; }
    double longitude() const { return _lon; }
    const QString& latitudeText() const { return _latText; }
    const QString& longitudeText() const { return _lonText; }
    const QString& altitudeText() const { return _altText; }
    // 15 with a starting point, 9 without.
    double initialZoom() const { return _hasInitial ? 15 : 9; }
    const QString& error() const { return _error; }
    QString mapStyle() const;

    // The starting point (none: St Petersburg) and altitude ("" for none).
    Q_INVOKABLE void start(bool hasInitial, double latitude, double longitude, const QString& altitude);
    // The pin was dragged there: the texts follow with six decimals, the error goes.
    Q_INVOKABLE void dragTo(double latitude, double longitude);
    // The typed latitude and longitude, when both read: the pin moves there (true); else nothing.
    Q_INVOKABLE bool typed(const QString& latitude, const QString& longitude);
    // The zoom after a step from the current (fractional) zoom, held within 2..19.
    Q_INVOKABLE static double zoomAfter(double zoom, int step);
    // Whether a pointer at `pointer` grabs the pin standing on `pin` (screen pixels).
    Q_INVOKABLE static bool hitsPin(QPointF pin, QPointF pointer);
    // The three texts as a fix: true, `accepted` and the answer to the waiting card when they
    // read; else the error line.
    Q_INVOKABLE bool save(const QString& latitude, const QString& longitude, const QString& altitude);

signals:
    void pointChanged();
    void textsChanged();
    void errorChanged();
    void mapStyleChanged();
    void accepted(double latitude, double longitude, bool hasAltitude, double altitude);

private:
    void contextSet() override;
    // Starts at the own node's position, or at St Petersburg without one.
    void _startAtOwnNode();
    void _setError(const QString& error);

    bool _hasInitial = false;
    double _lat = defaultLatitude;
    double _lon = defaultLongitude;
    QString _latText;
    QString _lonText;
    QString _altText;
    QString _error;
};
