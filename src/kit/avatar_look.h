#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>

// How a node's avatar looks, written from C++ onto its items: the fill from the node number, a
// thin ring when that fill is close to the surface behind it, and the letters of the short name
// in black or white. A list row given another node thus runs no script for its avatar (no colour
// passes through the script engine, none of its values is made on the script heap).
class AvatarLook : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The round item that takes the fill and the ring (its `color` and `border.width`), and the text
    // that takes the letters and their colour (its `text` and `color`).
    Q_PROPERTY(QObject* fill READ fill WRITE setFill NOTIFY changed)
    Q_PROPERTY(QObject* label READ label WRITE setLabel NOTIFY changed)
    Q_PROPERTY(double nodeNum READ nodeNum WRITE setNodeNum NOTIFY changed)
    Q_PROPERTY(QString shortName READ shortName WRITE setShortName NOTIFY changed)
    // The page behind the avatar.
    Q_PROPERTY(QColor surface READ surface WRITE setSurface NOTIFY changed)

public:
    using QObject::QObject;

    QObject* fill() const { return _fill; }
    QObject* label() const { return _label; }
    double nodeNum() const { return _nodeNum; }
    const QString& shortName() const { return _shortName; }
    const QColor& surface() const { return _surface; }
    void setFill(QObject* fill);
    void setLabel(QObject* label);
    void setNodeNum(double nodeNum);
    void setShortName(const QString& shortName);
    void setSurface(const QColor& surface);

    void classBegin() override {}
    // The items are written once every property is set, then at each change.
    void componentComplete() override;

signals:
    void changed();

private:
    void writeFill();
    void writeLabel();

    QPointer<QObject> _fill;
    QPointer<QObject> _label;
    double _nodeNum = 0;
    QString _shortName;
    QColor _surface;
    bool _complete = false;
};
