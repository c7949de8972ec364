#pragma once

#include "kit/context_link.h"

#include "core/geo/geo.h"
#include "map/ui/mesh_map_view.h"

#include <QtQml/qqmlregistration.h>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <functional>
#include <optional>

class ProviderContainer;

class SettingsContext;

// The area picker: the centre of the distant-node area under the map's crosshair, the circle of
// the stored radius and "Готово", which stores the centre.
class AreaPickerModel : public QObject, public ContextLink<SettingsContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(double latitude READ latitude NOTIFY centreChanged)
    Q_PROPERTY(double longitude READ longitude NOTIFY centreChanged)
    Q_PROPERTY(double radiusKm READ radiusKm NOTIFY radiusChanged)
    Q_PROPERTY(QString cardText READ cardText NOTIFY cardTextChanged)
    Q_PROPERTY(int startZoom READ startZoom CONSTANT)
    // The map style's stored name ("map.style").
    Q_PROPERTY(QString mapStyle READ mapStyle CONSTANT)
    // The map the page draws on; its camera's centre is the picked centre.
    Q_PROPERTY(MeshMapView* view READ view WRITE setView NOTIFY viewChanged)
    // The circle of the radius around the centre, in the view's coordinates.
    Q_PROPERTY(QVariantList circlePath READ circlePath NOTIFY circlePathChanged)

public:
    static constexpr GeoPoint fallbackCentre{59.94, 30.31};

    struct Sources {
        // The stored centre ("lat, lon"; empty while none is chosen) and radius.
        std::function<QString()> centre;
        std::function<double()> radiusKm;
        // The own node's place on the map, when it has one.
        std::function<std::optional<GeoPoint>()> ownPoint;
        // Stores the centre and completes when written.
        std::function<QFuture<void>(const QString& centre)> saveCentre;
    };

    explicit AreaPickerModel(SettingsContext* context = nullptr, QObject* parent = nullptr);
    AreaPickerModel(ProviderContainer* providers, QObject* parent);
    AreaPickerModel(Sources sources, QObject* parent);

    double latitude() const { return _centre.lat; }
    double longitude() const { return _centre.lon; }
    double radiusKm() const;
    int startZoom() const { return 7; }
    const QString& mapStyle() const { return _mapStyle; }
    QString cardText() const;
    MeshMapView* view() const { return _view; }
    void setView(MeshMapView* view);
    QVariantList circlePath() const;

    // The map's camera moved: its centre is the picked one.
    Q_INVOKABLE void setCentre(double latitude, double longitude);
    // "Готово": stores the centre; `done` follows once written.
    Q_INVOKABLE void accept();

    // The starting centre: the stored one, else the own node's place, else the fallback.
    static GeoPoint initialCentre(const std::optional<QString>& stored, const std::optional<GeoPoint>& own);

signals:
    void centreChanged();
    void radiusChanged();
    void cardTextChanged();
    void done();
    void viewChanged();
    void circlePathChanged();

private:
    void contextSet() override;
    void _useSources(Sources sources);
    void _follow(ProviderContainer* providers);
    Sources _sources;
    GeoPoint _centre;
    QPointer<MeshMapView> _view;
    QString _mapStyle = QStringLiteral("auto");
};
