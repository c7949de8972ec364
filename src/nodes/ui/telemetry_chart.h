#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QQuickPaintedItem>
#include <QVariant>

// A line chart of one chart group: lines broken at gaps, horizontal grid lines at the axis steps
// with their value labels in a 44 px left margin, vertical grid lines at the time ticks.
class TelemetryChart : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap chart READ chart WRITE setChart NOTIFY chartChanged)
    Q_PROPERTY(QColor gridColor MEMBER _grid NOTIFY chartChanged)
    Q_PROPERTY(QColor labelColor MEMBER _label NOTIFY chartChanged)

public:
    explicit TelemetryChart(QQuickItem* parent = nullptr);

    QVariantMap chart() const { return _chart; }
    void setChart(const QVariantMap& chart);
    void paint(QPainter* painter) override;

    // The text of the values at an x position: one line per series, then the time.
    Q_INVOKABLE QString tooltipAt(double x) const;

signals:
    void chartChanged();

private:
    QVariantMap _chart;
    QColor _grid{0xC4, 0xC7, 0xC5};
    QColor _label{0x44, 0x47, 0x46};
};
