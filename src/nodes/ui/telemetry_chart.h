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

    // The tooltip at an x position: one entry per line (text and colour) with the line's point
    // nearest in time — short label, ": ", the value with the metric's decimals and its unit —
    // the last entry followed by a new line and the time of that point.
    Q_INVOKABLE QVariantList tooltipAt(double x) const { return tooltipEntries(_chart, width(), x); }
    static QVariantList tooltipEntries(const QVariantMap& chart, double width, double x);

signals:
    void chartChanged();

private:
    QVariantMap _chart;
    QColor _grid{0xC4, 0xC7, 0xC5};
    QColor _label{0x44, 0x47, 0x46};
};
