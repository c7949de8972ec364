#pragma once

#include "kit/context_link.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

class TracerouteValue;

class NodesContext;

// The route page of one traceroute: its title and line, the hops both ways and the route map's
// legs and node chips, refreshed as the answer arrives and as the hops' rows change.
class TracerouteController : public QObject, public ContextLink<NodesContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(double tracerouteId READ tracerouteId WRITE setTracerouteId NOTIFY tracerouteIdChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool exists READ exists NOTIFY changed)
    Q_PROPERTY(double target READ target NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // "dd.MM HH:mm · " and the summary.
    Q_PROPERTY(QString line READ line NOTIFY changed)
    Q_PROPERTY(bool answered READ answered NOTIFY changed)
    // The hops of each way, own node and target included: each with "name", "placed" and "snr".
    Q_PROPERTY(QVariantList forward READ forward NOTIFY changed)
    Q_PROPERTY(QVariantList back READ back NOTIFY changed)
    Q_PROPERTY(QString forwardTitle READ forwardTitle NOTIFY changed)
    Q_PROPERTY(QString backTitle READ backTitle NOTIFY changed)
    // The route map's legs ("forward", "aLat", "aLon", "bLat", "bLon", "skipped", "shared",
    // "dashed") and chips ("lat", "lon", "label", "highlighted").
    Q_PROPERTY(QVariantList legs READ legs NOTIFY changed)
    Q_PROPERTY(QVariantList markers READ markers NOTIFY changed)

public:
    explicit TracerouteController(NodesContext* context = nullptr, QObject* parent = nullptr);

    double tracerouteId() const { return double(_id); }
    void setTracerouteId(double id);

    struct View {
        bool ready = false;
        bool exists = false;
        double target = 0;
        QString title;
        QString line;
        bool answered = false;
        QVariantList forward;
        QVariantList back;
        QString forwardTitle;
        QString backTitle;
        QVariantList legs;
        QVariantList markers;

        bool operator==(const View& other) const = default;
    };
    const View& view() const { return _view; }

    bool ready() const { return _view.ready; }
    bool exists() const { return _view.exists; }
    double target() const { return _view.target; }
    QString title() const { return _view.title; }
    QString line() const { return _view.line; }
    bool answered() const { return _view.answered; }
    QVariantList forward() const { return _view.forward; }
    QVariantList back() const { return _view.back; }
    QString forwardTitle() const { return _view.forwardTitle; }
    QString backTitle() const { return _view.backTitle; }
    QVariantList legs() const { return _view.legs; }
    QVariantList markers() const { return _view.markers; }

signals:
    void tracerouteIdChanged();
    void changed();

private:
    void contextSet() override;
    void _refresh();

    qint64 _id = -1;
    QPointer<TracerouteValue> _value;
    View _view;
};
