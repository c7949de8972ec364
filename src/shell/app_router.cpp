/*
 * Keeps the navigation as data: a list of page entries per tab and one more list above them, each
 * entry a map built from the route table. An address is parsed into a route with parameters,
 * becomes an entry in _entry() or _errorEntry(), and gets its key from _keyed() before it is
 * stored. The methods that navigate share one order: take location() first, change the lists, emit
 * the signals of the lists they touched, and last let _announce() compare the old address with the
 * new one.
 */
#include "shell/app_router.h"

#include "shell/shell_services.h"

#include <QJSEngine>

namespace {

// The parameters of `params` that the route's pattern names (a parent gets only its own).
QVariantMap paramsOf(int route, const QVariantMap& params) {
    QVariantMap own;
    const QString pattern = routes::table().at(route).pattern;
    for (const QString& part : pattern.split(QLatin1Char('/')))
        if (part.startsWith(QLatin1Char(':')) && params.contains(part.mid(1)))
            own.insert(part.mid(1), params.value(part.mid(1)));
    // The pattern does not name "isNew", so it is carried along with the channel's index; when
    // `params` lacks it, the invalid value reads as false.
    if (own.contains(QStringLiteral("channelIndex")))
        own.insert(QStringLiteral("isNew"), params.value(QStringLiteral("isNew")).toBool());
    return own;
}

}  // namespace

AppRouter::AppRouter(QObject* parent) : Navigation(parent) {
    // A tab's stack must not become empty: location() takes its last entry without a check, and
    // back() stops at one entry for that reason.
    for (int tab = 0; tab < routes::tabCount; ++tab)
        _stacks[tab] = {_keyed(_entry(Location{routes::tabRoot(tab), {}}))};
    _visited[_currentTab] = true;
}

AppRouter* AppRouter::create(QQmlEngine*, QJSEngine*) {
    AppRouter* router = &ShellServices::current().router();
    // Without this the script engine could take the router for its own and delete an object that
    // the shell's services hand out.
    QJSEngine::setObjectOwnership(router, QJSEngine::CppOwnership);
    return router;
}

void AppRouter::start(const QString& address) {
    const QString trimmed = address.trimmed();
    go(trimmed.isEmpty() || trimmed == QLatin1String("/") ? initialLocation : trimmed);
}

QVariantMap AppRouter::_entry(const Location& location) const {
    const RouteSpec& spec = routes::table().at(location.route);
    QVariantMap entry;
    entry.insert(QStringLiteral("address"), routes::build(location));
    entry.insert(QStringLiteral("route"), location.route);
    entry.insert(QStringLiteral("screen"), spec.screen);
    entry.insert(QStringLiteral("title"), spec.title);
    entry.insert(QStringLiteral("tab"), spec.tab);
    entry.insert(QStringLiteral("split"), spec.split);
    // Fixed at the moment the entry is built: setWide() does not rewrite entries that are already
    // in a stack.
    entry.insert(QStringLiteral("immediate"), spec.split && _wide);
    entry.insert(QStringLiteral("slides"), spec.slides);
    // Every route has its page (the route table's test holds it).
    entry.insert(QStringLiteral("page"), spec.page);
    entry.insert(QStringLiteral("properties"), location.params);
    return entry;
}

QVariantMap AppRouter::_errorEntry(const QString& address) const {
    // Carries the same names as _entry(), so a reader need not tell the two apart; -1 stands where
    // there is no route or tab to index with.
    QVariantMap entry;
    entry.insert(QStringLiteral("address"), address);
    entry.insert(QStringLiteral("route"), -1);
    entry.insert(QStringLiteral("screen"), QStringLiteral("RouteErrorPage"));
    entry.insert(QStringLiteral("title"), QStringLiteral("Страница не найдена"));
    entry.insert(QStringLiteral("tab"), -1);
    entry.insert(QStringLiteral("split"), false);
    entry.insert(QStringLiteral("immediate"), false);
    entry.insert(QStringLiteral("slides"), false);
    entry.insert(QStringLiteral("page"), errorPage);
    entry.insert(QStringLiteral("properties"), QVariantMap{{QStringLiteral("address"), address}});
    return entry;
}

QVariantMap AppRouter::entryFor(const QString& address) const {
    const auto location = routes::parse(address);
    return location ? _entry(*location) : _errorEntry(address);
}

QList<QVariantMap> AppRouter::_chainEntries(const Location& location) const {
    QList<QVariantMap> entries;
    for (int route : routes::chain(location.route)) {
        // The page asked for keeps all its parameters, even those its pattern does not name; its
        // parents get the reduced set.
        Location step{route, route == location.route ? location.params : paramsOf(route, location.params)};
        entries.append(_entry(step));
    }
    return entries;
}

QVariantMap AppRouter::_keyed(QVariantMap entry) {
    // The counter only goes up, so the same address opened twice gives two entries with different
    // keys.
    entry.insert(QStringLiteral("key"), _nextKey++);
    return entry;
}

QString AppRouter::location() const {
    if (!_above.isEmpty()) return _above.last().value(QStringLiteral("address")).toString();
    return _stacks[_currentTab].last().value(QStringLiteral("address")).toString();
}

void AppRouter::_setTab(int tab) {
    if (tab == _currentTab) return;
    _currentTab = tab;
    _visited[tab] = true;
    emit currentTabChanged(tab);
}

void AppRouter::_announce(const QString& before) {
    // `before` has to be read ahead of the first change to a stack or the tab, otherwise both
    // addresses are equal and nothing is announced.
    const QString now = location();
    if (now != before) emit locationChanged(now);
}

bool AppRouter::go(const QString& address) {
    const QString before = location();
    const auto location = routes::parse(address);
    if (!location) {
        // The tab stacks stay untouched, so back() from the error page returns to the tab that was
        // showing.
        _above = {_keyed(_errorEntry(address))};
        emit aboveChanged();
        _announce(before);
        return false;
    }
    const QList<QVariantMap> wanted = _chainEntries(*location);
    const int tab = routes::table().at(location->route).tab;
    if (tab >= 0) {
        // Entries that stay the same keep their key, so their pages stay.
        QList<QVariantMap>& stack = _stacks[tab];
        QList<QVariantMap> next;
        bool samePrefix = true;
        for (int i = 0; i < wanted.size(); ++i) {
            // Once one address differs, the flag stays false for the rest. With A, B, C in the
            // stack and A, X, C wanted, A keeps its entry, while X and C both get new keys
            // although C's address matches.
            samePrefix = samePrefix && i < stack.size() &&
                         stack[i].value(QStringLiteral("address")) == wanted[i].value(QStringLiteral("address"));
            next.append(samePrefix ? stack[i] : _keyed(wanted[i]));
        }
        // Also true when the stack only gets shorter, as from A, B to A, where no entry is new.
        const bool stackChangedNow = next != stack;
        // The stack and the pages above are settled before _setTab() emits, so a slot of
        // currentTabChanged already reads the final location().
        stack = next;
        const bool hadAbove = !_above.isEmpty();
        _above.clear();
        _setTab(tab);
        if (stackChangedNow) emit stackChanged(tab);
        if (hadAbove) emit aboveChanged();
    } else {
        _above.clear();
        for (const QVariantMap& entry : wanted) _above.append(_keyed(entry));
        emit aboveChanged();
    }
    _announce(before);
    return true;
}

bool AppRouter::push(const QString& address) {
    const QString before = location();
    const auto location = routes::parse(address);
    if (!location) {
        _above.append(_keyed(_errorEntry(address)));
        emit aboveChanged();
        _announce(before);
        return false;
    }
    QVariantMap entry = _keyed(_entry(*location));
    const int tab = routes::table().at(location->route).tab;
    // With a page open above the shell, even a tab's address goes on top of it; put into the tab's
    // stack, it would be hidden beneath. Only the page itself is added, without its parents.
    if (tab >= 0 && _above.isEmpty()) {
        _setTab(tab);
        _stacks[tab].append(entry);
        emit stackChanged(tab);
    } else {
        _above.append(entry);
        emit aboveChanged();
    }
    _announce(before);
    return true;
}

bool AppRouter::back() {
    const QString before = location();
    if (!_above.isEmpty()) {
        _above.removeLast();
        emit aboveChanged();
    } else if (_stacks[_currentTab].size() > 1) {
        _stacks[_currentTab].removeLast();
        emit stackChanged(_currentTab);
    } else {
        return false;
    }
    _announce(before);
    return true;
}

void AppRouter::openNode(double nodeNum) {
    // Script numbers arrive as doubles. Going through qint64 keeps every digit: 4294967295 printed
    // as a double would come out as "4.29497e+09".
    const QString num = QString::number(qint64(nodeNum));
    if (_wide)
        go(QStringLiteral("/nodes/") + num);
    else
        push(QStringLiteral("/node/") + num);
}

void AppRouter::selectTab(int tab) {
    if (tab < 0 || tab >= routes::tabCount) return;
    const QString before = location();
    if (tab == _currentTab) {
        if (_stacks[tab].size() > 1) {
            // The root entry is kept with its key. Pages above the shell are not closed here, and
            // while there are some, location() stays theirs and _announce() emits nothing.
            _stacks[tab] = {_stacks[tab].first()};
            emit stackChanged(tab);
        }
    } else {
        _setTab(tab);
    }
    _announce(before);
}

QVariantList AppRouter::stack(int tab) const {
    QVariantList list;
    if (tab >= 0 && tab < routes::tabCount)
        for (const QVariantMap& entry : _stacks[tab]) list.append(entry);
    return list;
}

QVariantList AppRouter::aboveStack() const {
    QVariantList list;
    for (const QVariantMap& entry : _above) list.append(entry);
    return list;
}

bool AppRouter::visited(int tab) const { return tab >= 0 && tab < routes::tabCount && _visited[tab]; }

void AppRouter::setWide(bool wide) {
    if (wide == _wide) return;
    _wide = wide;
    emit wideChanged(wide);
}
