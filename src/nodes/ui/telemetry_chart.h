#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QQuickPaintedItem>
#include <QVariant>
#include <QVariantAnimation>

// A line chart of one chart group: lines broken at gaps, horizontal grid lines at the axis steps
// with their value labels in a 44 px left margin, vertical grid lines at the time ticks. A new
// chart of the same lines moves there over 150 ms: the axis range and every value of a line that
// keeps its number of points glide from the old to the new; anything else is drawn new at once.
class TelemetryChart : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap chart READ chart WRITE setChart NOTIFY chartChanged)
    Q_PROPERTY(bool animating READ animating NOTIFY animatingChanged)
    Q_PROPERTY(QColor gridColor MEMBER _grid NOTIFY chartChanged)
    Q_PROPERTY(QColor labelColor MEMBER _label NOTIFY chartChanged)
    // The tooltip card's colour: each entry is drawn in its metric's colour made readable on it.
    Q_PROPERTY(QColor tooltipColor MEMBER _tooltip NOTIFY tooltipColorChanged)

public:
    static constexpr int changeAnimationMs = 150;

    explicit TelemetryChart(QQuickItem* parent = nullptr);

    bool animating() const { return _animation.state() == QAbstractAnimation::Running; }
    // The chart drawn at `progress` (0 … 1) of the way from `from` to `to`: the axis range and the
    // values of the lines (matched by label) that have as many points in both; `to` otherwise.
    static QVariantMap blend(const QVariantMap& from, const QVariantMap& to, double progress);

    QVariantMap chart() const { return _chart; }
    void setChart(const QVariantMap& chart);
    void paint(QPainter* painter) override;

    // The tooltip at an x position: one entry per line (text and colour) with the line's point
    // nearest in time — short label, ": ", the value with the metric's decimals and its unit —
    // the last entry followed by a new line and the time of that point. Each entry's colour is its
    // line's, made readable as text (4.5 : 1) on the card when one is given: the same hue, darker
    // on a light card, lighter on a dark one.
    Q_INVOKABLE QVariantList tooltipAt(double x) const { return tooltipEntries(_chart, width(), x, _tooltip); }
    static QVariantList tooltipEntries(const QVariantMap& chart, double width, double x, const QColor& card = {});

signals:
    void chartChanged();
    void animatingChanged();
    void tooltipColorChanged();

private:
    QVariantMap _chart;
    QVariantMap _before;  // what was drawn when the chart changed
    QVariantAnimation _animation;
    QColor _grid{0xC4, 0xC7, 0xC5};
    QColor _label{0x44, 0x47, 0x46};
    QColor _tooltip;
};
