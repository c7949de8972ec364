#pragma once

#include "kit/navigation.h"
#include "shell/route_table.h"

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class QJSEngine;
class QQmlEngine;

// The program's one router: every screen change goes through it, from the screens, from
// notifications and from links. It keeps one stack of pages per shell tab and one stack of pages
// above the shell (the node and traceroute pages); the views follow its stacks.
//
// Each page entry is a map with: key (unique for the entry's life), address, route, screen,
// title, page (the QML page to build), properties (the page's initial properties), split (its
// screen changes with the width rule), immediate (show without a transition: a split route in a
// wide window; one leaves without a transition too while the window is wide).
class AppRouter : public Navigation {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int currentTab READ currentTab NOTIFY currentTabChanged)
    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY wideChanged)
    Q_PROPERTY(int aboveDepth READ aboveDepth NOTIFY aboveChanged)

public:
    static inline const QString initialLocation = QStringLiteral("/connection");
    static inline const QString errorPage = QStringLiteral("qrc:/TarvoltMesh/RouteErrorPage.qml");

    // Not default-constructible, so that QML takes the process's router from create().
    explicit AppRouter(QObject* parent);

    static AppRouter* create(QQmlEngine* engine, QJSEngine* script);

    // The first location: "/connection" for an empty address or "/", any other unchanged.
    Q_INVOKABLE void start(const QString& address = QString());

    // Replaces the navigation: the tab of a shell address becomes current with the address's
    // stack (its parents below it) and the pages above the shell close; an address above the
    // shell replaces the pages above it. An address without a route opens the error page.
    Q_INVOKABLE bool go(const QString& address);
    // The navigation's replace: go.
    bool replace(const QString& address) override { return go(address); }
    // Adds the address's page on top: on the current tab's stack (switching to the address's tab
    // first when it belongs to another one) or above the shell.
    Q_INVOKABLE bool push(const QString& address) override;
    // Closes the top page above the shell, or else the top page of the current tab above its
    // root. False when there is nothing to close.
    Q_INVOKABLE bool back() override;
    // The one way screens open a node (chat avatars and reaction authors, the map, search): on a
    // wide window the nodes tab with the node's page beside the list, on a narrow one the node's
    // own page pushed above the current screen.
    Q_INVOKABLE void openNode(double nodeNum) override;
    // The tab bar: another tab shows its stack as it was left; the current tab returns to its root.
    Q_INVOKABLE void selectTab(int tab);

    Q_INVOKABLE QVariantList stack(int tab) const;
    Q_INVOKABLE QVariantList aboveStack() const;
    // Whether a tab was shown since the start (its pages are built only from then on).
    Q_INVOKABLE bool visited(int tab) const;

    int currentTab() const { return _currentTab; }
    QString location() const override;
    bool wide() const { return _wide; }
    void setWide(bool wide);
    int aboveDepth() const { return int(_above.size()); }

    // The page entry of an address (without a key); the error page's entry when it has no route.
    QVariantMap entryFor(const QString& address) const;

signals:
    void currentTabChanged(int tab);
    void wideChanged(bool wide);
    void stackChanged(int tab);
    void aboveChanged();

private:
    QVariantMap _entry(const Location& location) const;
    QVariantMap _errorEntry(const QString& address) const;
    QList<QVariantMap> _chainEntries(const Location& location) const;
    QVariantMap _keyed(QVariantMap entry);
    void _setTab(int tab);
    void _announce(const QString& before);

    QList<QVariantMap> _stacks[routes::tabCount];
    bool _visited[routes::tabCount] = {};
    QList<QVariantMap> _above;
    int _currentTab = 3;
    bool _wide = true;
    int _nextKey = 1;
};
