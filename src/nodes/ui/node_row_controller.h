/*
 * Offers a row's content to QML as read-only properties over one cached Facts value, with the node
 * number as the only writable property. The getters just read the cache; _refresh replaces it as a
 * whole before changed goes out, so bindings never see a half-updated row. All content properties
 * share that signal, so one emission makes each of their bindings read again.
 */
#pragma once

#include "kit/context_link.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>

class NodesContext;

// One row of the node list (and the layout sheet's preview): what the row shows of its node
// under the current row layout, refreshed whenever the node's row, the layout or the own preset
// changes.
class NodeRowController : public QObject, public ContextLink<NodesContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(double nodeNum READ nodeNum WRITE setNodeNum NOTIFY nodeNumChanged)
    Q_PROPERTY(bool exists READ exists NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString shortName READ shortName NOTIFY changed)
    Q_PROPERTY(QString firstLine READ firstLine NOTIFY changed)
    Q_PROPERTY(QString lastHeard READ lastHeard NOTIFY changed)
    Q_PROPERTY(bool recent READ recent NOTIFY changed)
    Q_PROPERTY(QString hops READ hops NOTIFY changed)
    Q_PROPERTY(bool position READ position NOTIFY changed)
    Q_PROPERTY(bool unmessagable READ unmessagable NOTIFY changed)
    Q_PROPERTY(QString snrText READ snrText NOTIFY changed)
    Q_PROPERTY(QColor snrColor READ snrColor NOTIFY changed)
    Q_PROPERTY(QString rssiText READ rssiText NOTIFY changed)
    Q_PROPERTY(QColor rssiColor READ rssiColor NOTIFY changed)
    Q_PROPERTY(bool mqtt READ mqtt NOTIFY changed)
    // "" (not shown), "ok", "none" or "mismatch".
    Q_PROPERTY(QString keyMark READ keyMark NOTIFY changed)
    Q_PROPERTY(bool mirrorOnly READ mirrorOnly NOTIFY changed)
    Q_PROPERTY(bool ignored READ ignored NOTIFY changed)
    Q_PROPERTY(bool favorite READ favorite NOTIFY changed)

public:
    // QML creates the type without arguments, which the defaults allow; the wiring then waits for
    // contextSet.
    explicit NodeRowController(NodesContext* context = nullptr, QObject* parent = nullptr);

    double nodeNum() const { return double(_nodeNum); }
    // Setting the same number again does nothing, and a negative number shows no node.
    void setNodeNum(double nodeNum);

    // The defaults describe a row without a node: exists is false and the rest is blank.
    struct Facts {
        bool exists = false;
        QString title;
        QString shortName;
        QString firstLine;
        QString lastHeard;
        // Stays false when the layout hides the last-heard time, however fresh the node is.
        bool recent = false;
        QString hops;
        bool position = false;
        bool unmessagable = false;
        QString snrText;
        // An invalid QColor while snrText is empty; rssiColor follows rssiText in the same way.
        QColor snrColor;
        QString rssiText;
        QColor rssiColor;
        bool mqtt = false;
        QString keyMark;
        // Set whenever the node is not on the radio; the node's mirror flag is not consulted.
        bool mirrorOnly = false;
        bool ignored = false;
        bool favorite = false;

        // Defaulted, so a field added to Facts joins the comparison by itself and its changes are
        // announced.
        bool operator==(const Facts& other) const = default;
    };
    const Facts& facts() const { return _facts; }

    bool exists() const { return _facts.exists; }
    QString title() const { return _facts.title; }
    QString shortName() const { return _facts.shortName; }
    QString firstLine() const { return _facts.firstLine; }
    QString lastHeard() const { return _facts.lastHeard; }
    bool recent() const { return _facts.recent; }
    QString hops() const { return _facts.hops; }
    bool position() const { return _facts.position; }
    bool unmessagable() const { return _facts.unmessagable; }
    QString snrText() const { return _facts.snrText; }
    QColor snrColor() const { return _facts.snrColor; }
    QString rssiText() const { return _facts.rssiText; }
    QColor rssiColor() const { return _facts.rssiColor; }
    bool mqtt() const { return _facts.mqtt; }
    QString keyMark() const { return _facts.keyMark; }
    bool mirrorOnly() const { return _facts.mirrorOnly; }
    bool ignored() const { return _facts.ignored; }
    bool favorite() const { return _facts.favorite; }

signals:
    // Emitted before the facts are rebuilt; content that belongs to the new number is announced by
    // changed.
    void nodeNumChanged();
    void changed();

private:
    void contextSet() override;
    void _refresh();

    // -1 stands for no node; 64 signed bits leave room for it beside every 32-bit number.
    qint64 _nodeNum = -1;
    Facts _facts;
};
