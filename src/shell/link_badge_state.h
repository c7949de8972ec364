#pragma once

#include "shell/link_status.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>

#include <optional>

class AppRouter;
class LinkedNode;
class QJSEngine;
class QQmlEngine;
class RadioSession;

// What the link badge at the end of every app bar shows: the linked radio's short name in the
// colour of the radio link, and a globe in the colour of the mirror feed while one is set up.
// While the program cannot keep what arrives (frames waiting for the node database, a database that
// cannot be read) a red warning joins them, its tooltip the reason. Empty (no space taken) without
// a name, a mirror and a warning.
class LinkBadgeState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString shortName READ shortName NOTIFY changed)
    Q_PROPERTY(QColor radioColor READ radioColor NOTIFY changed)
    Q_PROPERTY(QString radioTooltip READ radioTooltip NOTIFY changed)
    Q_PROPERTY(bool hasMirror READ hasMirror NOTIFY changed)
    Q_PROPERTY(QColor mirrorColor READ mirrorColor NOTIFY changed)
    Q_PROPERTY(QString mirrorTooltip READ mirrorTooltip NOTIFY changed)
    Q_PROPERTY(QString storeProblem READ storeProblem NOTIFY changed)
    Q_PROPERTY(QColor storeProblemColor READ storeProblemColor CONSTANT)

public:
    // Without a radio session or linked node (views shown on their own) the badge stays empty.
    LinkBadgeState(AppRouter& router, RadioSession* radio, LinkedNode* node, QObject* parent = nullptr);

    static LinkBadgeState* create(QQmlEngine* engine, QJSEngine* script);

    // The mirror feed's level; none without a mirror client.
    void setMirrorLevel(const std::optional<LinkLevel>& level);

    // What the program cannot keep, with the reason; "" while everything is kept.
    void setStoreProblem(const QString& text);

    bool shown() const { return !shortName().isEmpty() || hasMirror() || !_storeProblem.isEmpty(); }
    QString shortName() const;
    LinkLevel radioLevel() const;
    QColor radioColor() const { return linkLevelColor(radioLevel()); }
    QString radioTooltip() const;
    bool hasMirror() const { return _mirror.has_value(); }
    QColor mirrorColor() const { return _mirror ? linkLevelColor(*_mirror) : QColor(); }
    QString mirrorTooltip() const { return _mirror ? mirrorLinkTooltip(*_mirror) : QString(); }
    const QString& storeProblem() const { return _storeProblem; }
    QColor storeProblemColor() const { return linkLevelColor(LinkLevel::disconnected); }

    // Taps replace the current location.
    Q_INVOKABLE void openRadio();
    Q_INVOKABLE void openMirror();

signals:
    void changed();

private:
    AppRouter& _router;
    RadioSession* _radio;
    LinkedNode* _node;
    std::optional<LinkLevel> _mirror;
    QString _storeProblem;
};
