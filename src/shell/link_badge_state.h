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
// Empty (no space taken) without a name and without a mirror.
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

public:
    // Without a radio session or linked node (views shown on their own) the badge stays empty.
    LinkBadgeState(AppRouter& router, RadioSession* radio, LinkedNode* node, QObject* parent = nullptr);

    static LinkBadgeState* create(QQmlEngine* engine, QJSEngine* script);

    // The mirror feed's level; none without a mirror client.
    void setMirrorLevel(const std::optional<LinkLevel>& level);

    bool shown() const { return !shortName().isEmpty() || hasMirror(); }
    QString shortName() const;
    LinkLevel radioLevel() const;
    QColor radioColor() const { return linkLevelColor(radioLevel()); }
    QString radioTooltip() const;
    bool hasMirror() const { return _mirror.has_value(); }
    QColor mirrorColor() const { return _mirror ? linkLevelColor(*_mirror) : QColor(); }
    QString mirrorTooltip() const { return _mirror ? mirrorLinkTooltip(*_mirror) : QString(); }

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
};
