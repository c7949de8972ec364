#pragma once

#include "kit/context_link.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariantList>

class NodesContext;

// The node page's "Телеметрия" card: one entry per kind of telemetry the node has samples of,
// with the age of its newest sample.
class TelemetrySummaryController : public QObject, public ContextLink<NodesContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(double nodeNum READ nodeNum WRITE setNodeNum NOTIFY nodeNumChanged)
    // Each with "kind" (its name), "title" and "age".
    Q_PROPERTY(QVariantList kinds READ kinds NOTIFY kindsChanged)

public:
    explicit TelemetrySummaryController(NodesContext* context = nullptr, QObject* parent = nullptr);

    double nodeNum() const { return double(_nodeNum); }
    void setNodeNum(double nodeNum);
    QVariantList kinds() const { return _kinds; }

signals:
    void nodeNumChanged();
    void kindsChanged();

private:
    void contextSet() override;
    void _refresh();

    qint64 _nodeNum = -1;
    QVariantList _kinds;
};
