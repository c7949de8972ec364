#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

class QJSEngine;
class QQmlEngine;

// How a screen moves to another one, without knowing the shell that shows it: the screens call
// these, the shell's router does them. Addresses are the routes' own ("/settings/lora",
// "/node/42"). Views shown without the shell get a navigation that goes nowhere (see KitServices).
class Navigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)

public:
    using QObject::QObject;

    // The process's navigation: KitServices::current().navigation().
    static Navigation* create(QQmlEngine* engine, QJSEngine* script);

    // Adds the address's page on top of the current one. False when nothing opened (no route).
    Q_INVOKABLE virtual bool push(const QString& address) = 0;
    // Closes the top page. False when there is nothing to close.
    Q_INVOKABLE virtual bool back() = 0;
    // Shows the address in place of the current navigation (its parent pages below it). False
    // when nothing opened.
    Q_INVOKABLE virtual bool replace(const QString& address) = 0;
    // Opens a node's page (chat avatars, reaction authors, the map, search).
    Q_INVOKABLE virtual void openNode(double nodeNum) = 0;
    // Opens the node filter sheet over the current screen (the node list's sorting and filters,
    // which the map shares): the shell keeps one and shows it on nodeFilterRequested.
    Q_INVOKABLE void openNodeFilter() { emit nodeFilterRequested(); }
    // The address shown now; "" before the first one.
    virtual QString location() const = 0;

signals:
    void locationChanged(const QString& location);
    void nodeFilterRequested();
};
