#pragma once

#include "kit/context_link.h"

#include "nodes/telemetry_kind.h"
#include "nodes/telemetry_sample.h"
#include "store/keyed_list_model.h"
#include "store/tables/node.h"

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariant>

class Clock;
class NodesContext;
class TelemetryModel;

// One chart card of the telemetry screen: its chart group's title, by which the card is known while
// it stays on the screen, and what it shows — "title", "legend" (key, label, color, hidden),
// "single" (the text of a lone point), "drawn" (whether there is a chart), and for a chart its
// lines, value axis, time ticks and span.
struct TelemetryChartCard {
    QString group;
    QVariantMap chart;

    bool operator==(const TelemetryChartCard&) const = default;
};

// The chart cards, one per chart group in the groups' order. A card whose group stays is changed in
// place, so its chart glides from what it drew to the new lines.
class TelemetryChartCards : public KeyedListModel<TelemetryChartCard, QString> {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        GroupRole = Qt::UserRole + 1,
        TitleRole,  // "heading": the card's title
        LegendRole,
        SingleRole,
        DrawnRole,
        ChartRole,
    };

    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void apply(const QList<TelemetryChartCard>& cards) { applyRows(cards); }

protected:
    QString keyOf(const TelemetryChartCard& card) const override { return card.group; }
};

// The telemetry screen of one node and kind: the samples of the chosen period (ending at the
// context's clock), one chart per chart group with its scaled series, axis and time ticks, and the
// samples table.
class TelemetryView : public QObject, public ContextLink<NodesContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(double nodeNum READ nodeNum WRITE setNodeNum NOTIFY inputsChanged)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY inputsChanged)
    // 0: 1 hour, 1: 24 hours, 2: 7 days, 3: everything.
    Q_PROPERTY(int period READ period WRITE setPeriod NOTIFY inputsChanged)
    Q_PROPERTY(QString title READ title NOTIFY inputsChanged)
    Q_PROPERTY(int sampleCount READ sampleCount NOTIFY changed)
    Q_PROPERTY(TelemetryChartCards* chartCards READ chartCards CONSTANT)
    Q_PROPERTY(QVariantList columns READ columns NOTIFY changed)
    Q_PROPERTY(int shownRows READ shownRows NOTIFY changed)

public:
    explicit TelemetryView(NodesContext* context = nullptr, QObject* parent = nullptr);
    // Without a context: shows the samples given with setSamples, its periods ending at the
    // clock's time.
    explicit TelemetryView(const Clock& clock, QObject* parent = nullptr);

    double nodeNum() const { return _nodeNum; }
    void setNodeNum(double nodeNum);
    QString kind() const { return telemetryKindName(_kind); }
    void setKind(const QString& kind);
    int period() const { return _period; }
    void setPeriod(int period);
    QString title() const { return telemetryTitle(_kind); }

    int sampleCount() const { return int(_samples.size()); }
    TelemetryChartCards* chartCards() { return &_cards; }
    // The cards' charts, in order.
    QVariantList charts() const;
    QVariantList columns() const { return _columns; }
    int shownRows() const { return std::min(_shown, int(_samples.size())); }
    // The cells of a table row (newest first): text and whether it is out of range.
    Q_INVOKABLE QVariantList rowCells(int row) const;
    Q_INVOKABLE void showMore();
    Q_INVOKABLE void toggleHidden(const QString& group, const QString& key);

    // Works on the given samples in place of the node's stored ones.
    void setSamples(const QList<TelemetrySample>& all);

signals:
    void inputsChanged();
    void changed();

private:
    void contextSet() override;
    // The node's row or the ability to send changed: the screen is drawn again, its period
    // ending at the clock's time now.
    void _followInputs();
    void _bind();
    void _recompute();
    // The end of the periods: the context's clock, else the one given, else (no samples to show)
    // the epoch.
    QDateTime _now() const;

    double _nodeNum = 0;
    TelemetryKind _kind = TelemetryKind::device;
    int _period = 1;
    int _shown = 30;
    QPointer<TelemetryModel> _model;
    const Clock* _clock = nullptr;
    QList<TelemetrySample> _all;
    QList<TelemetrySample> _samples;  // the period's, oldest first
    TelemetryChartCards _cards{this};
    QVariantList _columns;
    QSet<QString> _hidden;  // group + "/" + key
    std::optional<Node> _node;
    bool _canSend = false;
};
