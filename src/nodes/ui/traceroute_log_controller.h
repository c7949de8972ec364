#pragma once

#include "kit/context_link.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>

class TracerouteHistoryModel;

class NodesContext;

// The traceroutes sent to one node, newest first, for the node page's card and the history
// page: each row's time, target and summary. While a traceroute still waits for its answer the
// summaries are read again every ten seconds, so "ждём ответ" turns into "нет ответа" on time.
class TracerouteLogController : public QObject, public ContextLink<NodesContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(double nodeNum READ nodeNum WRITE setNodeNum NOTIFY nodeNumChanged)
    // Each with "id", "time" ("dd.MM HH:mm"), "target" (its long name), "summary", "answered" and
    // "noAnswer" (unanswered for 120 s or more).
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(int count READ count NOTIFY rowsChanged)
    Q_PROPERTY(bool pending READ pending NOTIFY rowsChanged)

public:
    static constexpr int pendingRefreshMs = 10000;

    explicit TracerouteLogController(NodesContext* context = nullptr, QObject* parent = nullptr);

    double nodeNum() const { return double(_nodeNum); }
    void setNodeNum(double nodeNum);
    QVariantList rows() const { return _rows; }
    int count() const { return int(_rows.size()); }
    bool pending() const { return _pending; }

signals:
    void nodeNumChanged();
    void rowsChanged();

private:
    void contextSet() override;
    void _refresh();

    qint64 _nodeNum = -1;
    QPointer<TracerouteHistoryModel> _history;
    QVariantList _rows;
    bool _pending = false;
    QTimer _tick;
};
