#pragma once

#include "core/radio/radio_state.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>

class QJSEngine;
class QQmlEngine;
class RadioSession;

// What the shell's navigation shows besides the tabs: the status dot of the radio (colour and
// tooltip of its state), the unread count on the chat tab and the update dot on the settings tab.
class ShellStatus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString radioState READ radioState NOTIFY radioChanged)
    Q_PROPERTY(QColor stateColor READ stateColor NOTIFY radioChanged)
    Q_PROPERTY(QString stateText READ stateText NOTIFY radioChanged)
    Q_PROPERTY(int unreadTotal READ unreadTotal NOTIFY unreadTotalChanged)
    Q_PROPERTY(QString chatBadge READ chatBadge NOTIFY unreadTotalChanged)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY updateAvailableChanged)

public:
    explicit ShellStatus(RadioSession* radio, QObject* parent = nullptr);

    static ShellStatus* create(QQmlEngine* engine, QJSEngine* script);

    RadioState state() const;
    QString radioState() const { return radioStateName(state()); }
    QColor stateColor() const;
    QString stateText() const;

    int unreadTotal() const { return _unread; }
    QString chatBadge() const;
    void setUnreadTotal(int total);

    bool updateAvailable() const { return _update; }
    void setUpdateAvailable(bool available);

signals:
    void radioChanged();
    void unreadTotalChanged();
    void updateAvailableChanged();

private:
    RadioSession* _radio;
    int _unread = 0;
    bool _update = false;
};
