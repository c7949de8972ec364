#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

// The word filter's menu in a conversation's top bar: its icon (crossed out while the filter is
// off in this chat), the count badge on it and its entries. The count is that of the chat's
// loaded messages the filter matches; the entry that shows or hides them is offered only while
// there are some and the filter works here.
class FilterMenu : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY changed)
    Q_PROPERTY(bool showFiltered READ showFiltered WRITE setShowFiltered NOTIFY changed)
    Q_PROPERTY(bool offHere READ offHere WRITE setOffHere NOTIFY changed)
    Q_PROPERTY(bool crossedOut READ offHere NOTIFY changed)
    Q_PROPERTY(bool badgeShown READ badgeShown NOTIFY changed)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY changed)
    Q_PROPERTY(bool showEntryShown READ showEntryShown NOTIFY changed)
    Q_PROPERTY(QString showEntryText READ showEntryText NOTIFY changed)
    Q_PROPERTY(QString hereEntryText READ hereEntryText NOTIFY changed)

public:
    explicit FilterMenu(QObject* parent = nullptr) : QObject(parent) {}

    int count() const { return _count; }
    void setCount(int count);
    bool showFiltered() const { return _showFiltered; }
    void setShowFiltered(bool show);
    bool offHere() const { return _offHere; }
    void setOffHere(bool off);

    // The badge: while some are hidden here.
    bool badgeShown() const { return _count >= 1 && !_showFiltered && !_offHere; }
    QString badgeText() const { return badgeShown() ? QString::number(_count) : QString(); }
    // "Скрыть N отфильтрованных" while they are shown, else "Показать N отфильтрованных".
    bool showEntryShown() const { return _count > 0 && !_offHere; }
    QString showEntryText() const;
    // "Включить фильтрацию" while the filter is off here, else "Отключить фильтрацию".
    QString hereEntryText() const;

signals:
    void changed();

private:
    int _count = 0;
    bool _showFiltered = false;
    bool _offHere = false;
};
