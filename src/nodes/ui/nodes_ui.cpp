/*
 * Turns nodes, filter, settings and traceroutes into the strings, maps and lists that QML pages
 * bind to, and carries the pages' edits and commands back. Node lookups go through _byNum, which
 * is rebuilt on every allNodesChanged; _bump then raises the revision, the cue for bindings to
 * read again. Filter edits pass through _change, settings are written to the database provider,
 * and commands go through run, which reports by actionFinished. The container has to be set before
 * the first create, as the constructor connects its signals only when there is one.
 */
#include "nodes/ui/nodes_ui.h"

#include "app/provider_container.h"
#include "chat/chat_providers.h"
#include "core/geo/geo.h"
#include "map/map_providers.h"
#include "mesh/node_action_error.h"
#include "mesh/node_actions.h"
#include "nodes/displayed_position.h"
#include "nodes/node_providers.h"
#include "nodes/node_settings.h"
#include "nodes/route_leg.h"
#include "nodes/telemetry_kind.h"
#include "nodes/traceroute_result.h"
#include "nodes/traceroute_value.h"
#include "nodes/ui/node_texts.h"
#include "store/app_database.h"
#include "store/live_preset.h"
#include "store/live_settings.h"
#include "store/live_sources.h"
#include "store/tables/app_setting_keys.h"
#include "store/tables/setting_keys.h"

#include <QClipboard>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QPointer>

#include <qrencode.h>

namespace {

// Not owned here: the container must outlive its use, or be replaced by null through setProviders.
ProviderContainer* gProviders = nullptr;
NodesUi* gInstance = nullptr;

// Goes through the sorts and compares their stored names, so the names are spelled in nodeSortName
// alone. An unknown name gives nothing, and setSort then leaves the filter as it is.
const std::optional<NodeSort> sortNamed(const QString& name) {
    for (NodeSort sort : {NodeSort::lastHeard, NodeSort::name, NodeSort::snr, NodeSort::hops})
        if (nodeSortName(sort) == name) return sort;
    return std::nullopt;
}

QString fieldLabel(NodeRowField field) {
    // There is no default branch, so a compiler with switch warnings on can point out a new field
    // that has no label. The empty string after the switch serves values outside the enum.
    switch (field) {
        case NodeRowField::id:
            return QStringLiteral("Идентификатор");
        case NodeRowField::role:
            return QStringLiteral("Роль устройства");
        case NodeRowField::preset:
            return QStringLiteral("Пресет");
        case NodeRowField::lastHeard:
            return QStringLiteral("Время последнего вещания");
        case NodeRowField::hops:
            return QStringLiteral("Прыжков");
        case NodeRowField::position:
            return QStringLiteral("Позиция");
        case NodeRowField::signal:
            return QStringLiteral("Сигнал");
        case NodeRowField::mqtt:
            return QStringLiteral("MQTT");
        case NodeRowField::publicKey:
            return QStringLiteral("Публичный ключ");
        case NodeRowField::hardware:
            return QStringLiteral("Модель устройства");
        case NodeRowField::firmware:
            return QStringLiteral("Версия прошивки");
    }
    return {};
}

// Reads the settings afresh at each call, so a changed correction or jammer zone setting takes
// effect the next time a page asks for a position.
PositionRules rulesOf(ProviderContainer& providers) {
    const NodeSettings& settings = *providers.nodeProviders().settings();
    return PositionRules{settings.positionCorrection(), settings.jammerZones()};
}

// Waits for a command's future and hands its outcome to `done` on the UI thread.
template <class T>
void whenDone(QObject* context, QFuture<T> future, std::function<bool(const T&)> confirmed,
              std::function<void(const NodesUi::Outcome&)> done) {
    // The context owns the watcher, so if the context goes first, the watcher and this connection
    // go with it and `done` is not called.
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, context, [watcher, confirmed, done] {
        NodesUi::Outcome outcome;
        try {
            // result() rethrows what the command threw, which is why the call stands inside the
            // try: a failed command becomes a text in the outcome instead of an exception escaping
            // into the event loop.
            outcome.confirmed = confirmed(watcher->future().result());
        } catch (const NodeActionError& error) {
            // Caught ahead of the general handler, so the user reads the error's own text rather
            // than what().
            outcome.failure = error.text();
        } catch (const std::exception& error) {
            outcome.failure = QString::fromUtf8(error.what());
        }
        // The watcher is the sender of the signal being handled, so it is not deleted on the spot
        // but once control is back in the event loop.
        watcher->deleteLater();
        done(outcome);
    });
    // Set only after the connection is made: a future that has already finished would otherwise
    // signal with nobody listening.
    watcher->setFuture(future);
}

}  // namespace

void NodesUi::setProviders(ProviderContainer* providers) {
    gProviders = providers;
    // An existing instance refills its index from the new container, or empties it when given
    // null.
    if (gInstance) gInstance->_rebuildIndex();
}

ProviderContainer* NodesUi::providers() { return gProviders; }

NodesUi::NodesUi(QObject* parent) : QObject(parent) {
    if (!gProviders) return;
    NodeProviders& nodes = gProviders->nodeProviders();
    LiveSources& sources = gProviders->liveSources();
    connect(nodes.nodes(), &NodeListModel::allNodesChanged, this, &NodesUi::_rebuildIndex);
    connect(nodes.nodes(), &NodeListModel::countChanged, this, &NodesUi::listChanged);
    connect(nodes.nodes(), &NodeListModel::readyChanged, this, &NodesUi::listChanged);
    connect(nodes.filter(), &NodeFilterState::filterChanged, this, [this] {
        // Filter changes have their own revision, so they do not make the bindings on node data
        // read again.
        ++_filterRevision;
        emit filterChanged();
    });
    connect(&sources, &LiveSources::canSendChanged, this, &NodesUi::_bump);
    connect(&sources, &LiveSources::ownNodeNumChanged, this, &NodesUi::_bump);
    connect(&sources, &LiveSources::mirrorActiveChanged, this, &NodesUi::_bump);
    connect(&gProviders->liveSettings(), &LiveSettings::changed, this, &NodesUi::_bump);
    connect(&gProviders->livePreset(), &LivePreset::changed, this, &NodesUi::_bump);
    connect(&gProviders->chatProviders(), &ChatProviders::hasDirectChatChanged, this, &NodesUi::_bump);
    // Nodes that were read before this object existed send no further signal, so the index is
    // filled once by hand.
    _rebuildIndex();
}

// The instance is made on the first request and the same one is returned from then on, whichever
// engine asks.
NodesUi* NodesUi::create(QQmlEngine*, QJSEngine*) {
    if (!gInstance) gInstance = new NodesUi();
    return gInstance;
}

// Fills the index first and signals afterwards, so bindings that read during the signals find the
// new rows. Without a container the index ends up empty, and the pages are still told. A number
// met twice keeps its last row.
void NodesUi::_rebuildIndex() {
    _byNum.clear();
    if (gProviders)
        for (const Node& node : gProviders->nodeProviders().nodes()->allNodes()) _byNum.insert(quint32(node.num), node);
    emit listChanged();
    _bump();
}

// Results of method calls have no change signal of their own in QML; a binding that also reads the
// revision is evaluated again when it moves.
void NodesUi::_bump() {
    ++_revision;
    emit revisionChanged();
}

// Lets a const read subscribe to the object it has just read from, so a later change of it bumps
// the revision. Since bindings repeat such reads many times, the set keeps one connection per
// object; without it each evaluation would add another and one change would bump many times. The
// signal comes as text because the callers pass objects of different classes.
void NodesUi::_follow(QObject* value, const char* signal) const {
    if (!value || _followed.contains(value)) return;
    _followed.insert(value);
    auto* self = const_cast<NodesUi*>(this);
    connect(value, signal, self, SLOT(_onFollowed()));
    // The address must leave the set with the object: a new object could be given the same address
    // and would then be taken for one already followed.
    connect(value, &QObject::destroyed, self, [self, value] { self->_followed.remove(value); });
}

void NodesUi::_onFollowed() { _bump(); }

// Returns a copy, so the caller's row stays valid if the index is rebuilt meanwhile.
std::optional<Node> NodesUi::_node(quint32 nodeNum) const {
    const auto found = _byNum.constFind(nodeNum);
    return found == _byNum.constEnd() ? std::nullopt : std::optional<Node>(*found);
}

NodeListModel* NodesUi::nodes() const { return gProviders ? gProviders->nodeProviders().nodes() : nullptr; }
NodeFilterState* NodesUi::filter() const { return gProviders ? gProviders->nodeProviders().filter() : nullptr; }
bool NodesUi::canSend() const { return gProviders && gProviders->liveSources().canSend(); }
bool NodesUi::mirrorActive() const { return gProviders && gProviders->liveSources().mirrorActive(); }

QString NodesUi::listTitle() const {
    const NodeListModel* model = nodes();
    // Without a model the title is that of a list still loading, with no counts.
    if (!model) return node_texts::listTitle(false, 0, 0);
    return node_texts::listTitle(model->ready(), model->count(), model->totalCount());
}

QString NodesUi::emptyText() const {
    const NodeListModel* model = nodes();
    // Until the model is ready an empty list proves nothing, so no reason for the emptiness is
    // given.
    if (!model || !model->ready()) return {};
    return node_texts::listEmptyText(model->count(), model->totalCount());
}

// Node numbers travel as double, the number type of QML, which holds every 32-bit value exactly.
// An argument must lie between 0 and 4294967295, as converting anything else to quint32 is
// undefined. An unknown node gives an empty map. Keys of fields that are hidden or unknown are
// mostly left out, so the delegate has to allow for undefined.
QVariantMap NodesUi::row(double nodeNum) const {
    const std::optional<Node> found = _node(quint32(nodeNum));
    if (!found || !gProviders) return {};
    const Node& node = *found;
    const NodeLayout layout = gProviders->nodeProviders().settings()->nodeLayout();
    // Worked out once because both the first line and the SNR colour depend on it.
    const std::optional<QString> preset = node_texts::effectivePreset(node, gProviders->livePreset().presetName());
    QVariantMap row;
    row[QStringLiteral("title")] = node_texts::nodeTitle(node);
    row[QStringLiteral("shortName")] = node.shortName;
    row[QStringLiteral("firstLine")] = node_texts::rowFirstLine(node, layout, preset);
    if (layout.shows(NodeRowField::lastHeard) && node.lastHeard) {
        row[QStringLiteral("lastHeard")] = lastHeardText(*node.lastHeard);
        row[QStringLiteral("recent")] = heardRecently(node.lastHeard);
    }
    // Zero hops gives the word "direct", which the page can tell from a count; 3 gives "3", and an
    // unknown distance gives no key.
    if (layout.shows(NodeRowField::hops) && node.hopsAway)
        row[QStringLiteral("hops")] = *node.hopsAway == 0 ? QStringLiteral("direct") : QString::number(*node.hopsAway);
    row[QStringLiteral("position")] = layout.shows(NodeRowField::position) && nodePosition(node, false).has_value();
    row[QStringLiteral("unmessagable")] = node.isUnmessagable;
    if (layout.shows(NodeRowField::signal) && node.snr) {
        row[QStringLiteral("snrText")] = QString::number(*node.snr, 'f', 1) + QStringLiteral(" dB");
        // SNR is banded with the row's effective preset, while RSSI below has fixed bands: −118
        // dBm falls between −114 and −119, so it is fair and amber.
        row[QStringLiteral("snrColor")] = node_texts::qualityColor(snrQuality(preset, *node.snr));
    }
    if (layout.shows(NodeRowField::signal) && node.rssi) {
        row[QStringLiteral("rssiText")] = QString::number(*node.rssi) + QStringLiteral(" dBm");
        row[QStringLiteral("rssiColor")] = node_texts::qualityColor(node_texts::rssiQuality(*node.rssi));
    }
    row[QStringLiteral("mqtt")] = layout.shows(NodeRowField::mqtt) && node.viaMqtt;
    QString keyMark;
    if (layout.shows(NodeRowField::publicKey)) {
        // A waiting new key wins over a stored one, so a node that has both shows "mismatch" and
        // not "ok". An empty stored key counts as "none", and the mark stays empty when the layout
        // hides the field.
        if (node.newPublicKey)
            keyMark = QStringLiteral("mismatch");
        else if (node.publicKey && !node.publicKey->isEmpty())
            keyMark = QStringLiteral("ok");
        else
            keyMark = QStringLiteral("none");
    }
    row[QStringLiteral("keyMark")] = keyMark;
    row[QStringLiteral("mirrorOnly")] = !node.onRadio;
    row[QStringLiteral("ignored")] = node.isIgnored;
    row[QStringLiteral("favorite")] = node.isFavorite;
    return row;
}

double NodesUi::firstShownNode() const {
    const NodeListModel* model = nodes();
    // Returns −1 for an empty list, which no node number can equal. Check for it before passing
    // the result to the methods that take a node number.
    return model && model->count() > 0 ? double(model->rows().first().num) : -1.0;
}

QVariantList NodesUi::layoutFields() const {
    // With no container the default layout is listed, so the settings page still has all its
    // fields.
    const NodeLayout layout = gProviders ? gProviders->nodeProviders().settings()->nodeLayout() : NodeLayout();
    QVariantList fields;
    for (NodeRowField field : nodeRowFields())
        fields.append(QVariantMap{{QStringLiteral("name"), nodeRowFieldName(field)},
                                  {QStringLiteral("label"), fieldLabel(field)},
                                  {QStringLiteral("shown"), layout.shows(field)}});
    return fields;
}

void NodesUi::setFieldShown(const QString& name, bool shown) {
    if (!gProviders) return;
    for (NodeRowField field : nodeRowFields()) {
        if (nodeRowFieldName(field) != name) continue;
        // Starts from the layout as it is stored now and changes one field, so the other fields
        // keep their state. An unknown name matches no field and writes nothing.
        const NodeLayout next = gProviders->nodeProviders().settings()->nodeLayout().toggle(field, shown);
        gProviders->databaseProvider().setSetting(SettingKeys::nodesLayout, next.encode());
    }
}

// The common way for single filter edits: it copies the current filter, lays the given changes
// over it and sets the whole. Without a filter the edit is dropped.
void NodesUi::_change(const NodeFilter::Changes& changes) {
    if (NodeFilterState* state = filter()) state->setFilter(state->filter().copyWith(changes));
}

QString NodesUi::sortName() const { return filter() ? nodeSortName(filter()->filter().sort) : QString(); }

void NodesUi::setSort(const QString& name) {
    if (const auto sort = sortNamed(name)) _change({.sort = *sort});
}

// QML gets −1 where the filter has no hour limit, and setOnlineHours takes any negative number
// back as none, so the value survives the round trip. The 24 given without a container matches
// what resetFilter sets.
int NodesUi::onlineHours() const { return filter() ? filter()->filter().onlineHours.value_or(-1) : 24; }

void NodesUi::setOnlineHours(int hours) {
    _change({.onlineHours = hours < 0 ? std::optional<int>() : std::optional<int>(hours)});
}

// Zero is a real limit here and differs from −1, which stands for no limit.
int NodesUi::maxHops() const { return filter() ? filter()->filter().maxHops.value_or(-1) : -1; }

void NodesUi::setMaxHops(int hops) { _change({.maxHops = hops < 0 ? std::optional<int>() : std::optional<int>(hops)}); }

QString NodesUi::sourceName() const { return filter() ? nodeSourceName(filter()->filter().source) : QString(); }

void NodesUi::setSource(const QString& name) {
    for (NodeSource source : {NodeSource::all, NodeSource::radio, NodeSource::mirror})
        if (nodeSourceName(source) == name) _change({.source = source});
}

QVariantList NodesUi::roleChips() const {
    std::set<qint64> present;
    for (const Node& node : _byNum) present.insert(node.role);
    // Chosen roles are added to those present, so a role whose last node has vanished keeps its
    // chip and can still be unchosen.
    if (filter()) present.insert(filter()->filter().roles.begin(), filter()->filter().roles.end());
    QVariantList chips;
    for (qint64 role : roleChoices(present))
        chips.append(QVariantMap{{QStringLiteral("role"), double(role)}, {QStringLiteral("label"), roleTitle(role)}});
    return chips;
}

bool NodesUi::roleChosen(double role) const { return filter() && filter()->filter().roles.count(qint64(role)) > 0; }
bool NodesUi::noRoleChosen() const { return !filter() || filter()->filter().roles.empty(); }

void NodesUi::setRoleChosen(double role, bool chosen) {
    if (!filter()) return;
    // Works on a copy of the set and hands it over whole, so the filter state sees one change.
    // Choosing a chosen role or dropping an absent one leaves the set equal.
    std::set<qint64> roles = filter()->filter().roles;
    if (chosen)
        roles.insert(qint64(role));
    else
        roles.erase(qint64(role));
    _change({.roles = roles});
}

void NodesUi::clearRoles() { _change({.roles = std::set<qint64>()}); }

bool NodesUi::flag(const QString& name) const {
    if (!filter()) return false;
    const NodeFilter& f = filter()->filter();
    if (name == QLatin1String("favoritesOnly")) return f.favoritesOnly;
    if (name == QLatin1String("encryptedOnly")) return f.encryptedOnly;
    if (name == QLatin1String("signedOnly")) return f.signedOnly;
    if (name == QLatin1String("hideMqtt")) return f.hideMqtt;
    if (name == QLatin1String("showIgnored")) return f.showIgnored;
    return false;
}

// The names must match those in flag(), as QML uses one string for both reading and writing. An
// unknown name returns before _change, so the filter is not touched.
void NodesUi::setFlag(const QString& name, bool on) {
    NodeFilter::Changes changes;
    if (name == QLatin1String("favoritesOnly"))
        changes.favoritesOnly = on;
    else if (name == QLatin1String("encryptedOnly"))
        changes.encryptedOnly = on;
    else if (name == QLatin1String("signedOnly"))
        changes.signedOnly = on;
    else if (name == QLatin1String("hideMqtt"))
        changes.hideMqtt = on;
    else if (name == QLatin1String("showIgnored"))
        changes.showIgnored = on;
    else
        return;
    _change(changes);
}

void NodesUi::resetFilter() {
    NodeFilterState* state = filter();
    if (!state) return;
    NodeFilter fresh;
    // The search text and the sort order outlive a reset; roles, flags, hops and source fall back
    // to the defaults of a new NodeFilter, and the hour limit is set to 24.
    fresh.query = state->filter().query;
    fresh.sort = state->filter().sort;
    fresh.onlineHours = 24;
    state->setFilter(fresh);
}

// The id, title, "exists" and "ready" are filled even for an unknown node, so a page can open on a
// bare number and tell "still loading" from "no such node". All other keys need a found row and a
// container.
QVariantMap NodesUi::node(double nodeNum) const {
    QVariantMap map;
    const std::optional<Node> found = _node(quint32(nodeNum));
    map[QStringLiteral("idText")] = node_texts::nodeIdText(qint64(nodeNum));
    map[QStringLiteral("exists")] = found.has_value();
    map[QStringLiteral("ready")] = nodes() && nodes()->ready();
    map[QStringLiteral("title")] = found ? node_texts::nodeTitle(*found) : node_texts::nodeIdText(qint64(nodeNum));
    if (!found || !gProviders) return map;
    const Node& node = *found;
    const std::optional<quint32> own = gProviders->liveSources().ownNodeNum();
    // An unknown own node makes this false for every row, so a page may change from foreign to own
    // once the number arrives; ownNodeNumChanged bumps the revision for that.
    const bool isOwn = own && *own == quint32(node.num);
    map[QStringLiteral("shortName")] = node.shortName;
    map[QStringLiteral("headerLine")] = node_texts::headerLine(node);
    map[QStringLiteral("favorite")] = node.isFavorite;
    map[QStringLiteral("ignored")] = node.isIgnored;
    map[QStringLiteral("mismatch")] = node.newPublicKey.has_value();
    map[QStringLiteral("hwModel")] = double(node.hwModel);
    map[QStringLiteral("own")] = isOwn;
    map[QStringLiteral("onRadio")] = node.onRadio;
    // A key can be absent or present but empty; both give an empty string, so the page has a
    // single case to test.
    const bool hasKey = node.publicKey && !node.publicKey->isEmpty();
    map[QStringLiteral("publicKey")] = hasKey ? QString::fromLatin1(node.publicKey->toBase64()) : QString();
    const std::optional<QString> contact = contactUrl(node, isOwn);
    map[QStringLiteral("contactUrl")] = contact.value_or(QString());
    map[QStringLiteral("mapPosition")] = nodePosition(node, false).has_value();
    // Here the position goes through the correction and jammer zone settings, which "mapPosition"
    // above is not given, so the two flags need not agree. The coordinates, the map address and
    // the distance all use this one.
    const std::optional<DisplayedPosition> shown = nodePositionBy(node, rulesOf(*gProviders));
    map[QStringLiteral("hasPosition")] = shown.has_value();
    if (shown) {
        map[QStringLiteral("lat")] = shown->lat;
        map[QStringLiteral("lon")] = shown->lon;
        // Five decimals are for reading: 1.23456789 shows as 1.23457. The map address below takes
        // 17 significant digits, enough to carry a double without loss.
        map[QStringLiteral("coordinates")] =
            QString::number(shown->lat, 'f', 5) + QStringLiteral(", ") + QString::number(shown->lon, 'f', 5);
        QString subtitle = positionNote(*shown).value_or(QString());
        // The altitude fills the line only when the position has no note, no time and is not from
        // the mirror. A node with altitude 120 then reads "высота 120 м".
        if (subtitle.isEmpty() && !shown->mirror && !shown->at && node.altitude)
            subtitle = QStringLiteral("высота ") + QString::number(*node.altitude) + QStringLiteral(" м");
        map[QStringLiteral("positionNote")] = subtitle;
        map[QStringLiteral("mapAddress")] = QStringLiteral("https://www.openstreetmap.org/search?query=") +
                                            QString::number(shown->lat, 'g', 17) + QLatin1Char(',') +
                                            QString::number(shown->lon, 'g', 17);
        // A distance makes sense only between two nodes, so it is skipped on the own page and
        // while the own number is unknown.
        if (!isOwn && own) {
            const std::optional<Node> ownRow = _node(*own);
            // Has to hold before the next line, which reads both optional coordinates without a
            // check.
            if (ownRow && hasPosition(*ownRow)) {
                const GeoPoint from{*ownRow->latitude, *ownRow->longitude};
                const GeoPoint to{shown->lat, shown->lon};
                // The own end is the row's raw position and the far end the displayed one. The
                // bearing runs from the own node towards the other; swapping the points would turn
                // it around.
                map[QStringLiteral("fromOwn")] =
                    distanceText(distanceKm(from, to)) + QStringLiteral(", ") + bearingText(bearingDeg(from, to));
            }
        }
    }
    return map;
}

QVariantList NodesUi::details(double nodeNum) const {
    QVariantList list;
    const std::optional<Node> found = _node(quint32(nodeNum));
    if (!found) return list;
    // A list of maps and not one map, because a QVariantMap sorts by key and would lose the order
    // of the pairs.
    for (const auto& [label, value] : node_texts::detailsPairs(*found))
        list.append(QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}});
    return list;
}

QVariantMap NodesUi::board(double model) const {
    const std::optional<node_texts::BoardCard> card = node_texts::boardCard(qint64(model));
    // A model without a catalogue entry gives an empty map, which the page can take as no card to
    // show.
    if (!card) return {};
    return {{QStringLiteral("title"), card->title},
            {QStringLiteral("name"), card->name},
            {QStringLiteral("description"), card->description},
            {QStringLiteral("pictures"), card->pictures}};
}

// Gathers what the rules in node_texts need and passes their verdicts on. It depends on the link,
// the own row and the chats, all of which bump the revision, so the buttons follow without the
// page being reopened.
QVariantMap NodesUi::actions(double nodeNum) const {
    QVariantMap map;
    const std::optional<Node> found = _node(quint32(nodeNum));
    if (!found || !gProviders) return map;
    const std::optional<quint32> own = gProviders->liveSources().ownNodeNum();
    // The own number can be known before its row is in the index; the own position then counts as
    // missing.
    const std::optional<Node> ownRow = own ? _node(*own) : std::nullopt;
    const bool ownHasPosition = ownRow && hasPosition(*ownRow);
    const node_texts::ActionState state = node_texts::actionState(canSend(), found->onRadio, ownHasPosition);
    map[QStringLiteral("traceroute")] = state.traceroute;
    map[QStringLiteral("nodeInfo")] = state.nodeInfo;
    map[QStringLiteral("exchangePosition")] = state.exchangePosition;
    map[QStringLiteral("favorite")] = state.favorite;
    map[QStringLiteral("deleteShown")] = state.deleteShown;
    const bool isOwn = own && *own == quint32(found->num);
    // The own card is worth showing for either of two reasons: something can be sent, or there is
    // a contact address to share. It can therefore appear with no link.
    map[QStringLiteral("ownCard")] = isOwn && (canSend() || contactUrl(*found, true).has_value());
    map[QStringLiteral("ownPosition")] = isOwn && hasPosition(*found);
    // For the own node the check stops at the first operand and the chats are not asked.
    map[QStringLiteral("write")] =
        !isOwn && node_texts::writeOffered(*found, isOwn, gProviders->chatProviders().hasDirectChat(found->num));
    return map;
}

bool NodesUi::wantsMirrorDetail(double nodeNum) const {
    const std::optional<Node> found = _node(quint32(nodeNum));
    if (!found || !gProviders) return false;
    const std::optional<quint32> own = gProviders->liveSources().ownNodeNum();
    return node_texts::wantsMirrorDetail(*found, own && *own == quint32(found->num));
}

// Safe to call from a binding or on each page opening, because a request already under way for the
// same node, or a node that needs no detail, ends it at once.
void NodesUi::fetchMirrorDetail(double nodeNum) {
    const quint32 num = quint32(nodeNum);
    if (!gProviders || _mirrorFetches.contains(num) || !wantsMirrorDetail(nodeNum)) return;
    // Marked before the request starts, so a second call cannot slip in while the first is
    // running.
    _mirrorFetches.insert(num);
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, num] {
        // Cleared whatever the outcome, so a later call may ask again as long as the firmware
        // version is still unknown. The result is not read, hence a failure gives no message.
        _mirrorFetches.remove(num);
        watcher->deleteLater();
    });
    watcher->setFuture(gProviders->mirrorProvider().refreshNode(num));
}

QString NodesUi::note(double nodeNum) const {
    if (!gProviders) return {};
    // A node without a note and one with an empty note look the same to the page.
    return gProviders->liveSettings().value(AppSettingKeys::nodeNote(quint32(nodeNum))).value_or(QString());
}

void NodesUi::setNote(double nodeNum, const QString& text) {
    // Outer spaces are cut, so the text read back can differ from what was typed.
    if (gProviders)
        gProviders->databaseProvider().setSetting(AppSettingKeys::nodeNote(quint32(nodeNum)), text.trimmed());
}

bool NodesUi::muted(double nodeNum) const {
    if (!gProviders) return false;
    // Only the exact text "true" counts as muted. A missing setting compares unequal, so a node
    // nobody has muted reads as not muted.
    return gProviders->liveSettings().value(AppSettingKeys::nodeMuted(quint32(nodeNum))) == QStringLiteral("true");
}

void NodesUi::setMuted(double nodeNum, bool muted) {
    if (gProviders)
        gProviders->databaseProvider().setSetting(AppSettingKeys::nodeMuted(quint32(nodeNum)),
                                                  muted ? QStringLiteral("true") : QStringLiteral("false"));
}

void NodesUi::copy(const QString& text) const {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

// Returns the side length and the indexes of the dark modules, counted row by row, so the page can
// paint squares without knowing the library's format. An empty map means that no code could be
// made.
QVariantMap NodesUi::qrCode(const QString& text) const {
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library pick the smallest symbol that fits. It returns null on failure,
    // for instance when the text is too long for any symbol.
    QRcode* code = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M);
    if (!code) return {};
    QVariantList dark;
    // Only the lowest bit of each byte tells dark from light; the others carry the library's own
    // marks. In a symbol 21 wide, the module at x 3, y 2 has index 2 · 21 + 3 = 45, and the page
    // gets x and y back as remainder and quotient by the size.
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1) dark.append(y * code->width + x);
    QVariantMap map{{QStringLiteral("size"), code->width}, {QStringLiteral("dark"), dark}};
    // The symbol belongs to the caller, and the map holds copies, so it can go now.
    QRcode_free(code);
    return map;
}

QString NodesUi::outcomeToast(const Outcome& outcome, const QString& successText) {
    // An error text comes first, as it says more than the general "not confirmed" line that would
    // otherwise follow.
    if (!outcome.failure.isEmpty()) return outcome.failure;
    return node_texts::outcomeText(outcome.confirmed, successText);
}

// Picks the command by its name, starts it and returns at once; the outcome arrives later as one
// actionFinished. `value` is the new state for "favorite" and "ignore" and the kind's name for
// "telemetry"; the other actions do not use it. A name that matches nothing does nothing and sends
// no signal.
void NodesUi::run(const QString& action, double nodeNum, const QVariant& value) {
    const quint32 num = quint32(nodeNum);
    QPointer<NodesUi> self(this);
    // Makes the callback for one success text. It outlives this call, so it holds a guarded
    // pointer and stays silent if the object has gone.
    auto report = [self](const QString& success) {
        return [self, success](const Outcome& outcome) {
            if (self) emit self->actionFinished(outcomeToast(outcome, success));
        };
    };
    if (!gProviders) {
        // Sent before run returns, unlike the outcomes of started commands, so a page must be
        // ready for the signal when it calls.
        emit actionFinished(NodeActionError::noLink().text());
        return;
    }
    const std::shared_ptr<NodeActions> commands = gProviders->nodeActionsProvider();
    // Confirmed means a delivery status of acked; with any other status the user reads that the
    // node did not confirm. For the requests this speaks of the delivery alone, hence success
    // texts that still say an answer is awaited.
    const auto acked = [](const DeliveryResult& result) { return result.status() == DeliveryStatus::acked; };
    const auto yes = [](const bool& result) { return result; };
    const bool on = value.toBool();
    if (action == QLatin1String("traceroute"))
        whenDone<TracerouteSent>(
            this, commands->traceroute(num),
            [](const TracerouteSent& sent) { return sent.delivery.status() == DeliveryStatus::acked; },
            report(QStringLiteral("Трассировка отправлена — ждём ответ")));
    else if (action == QLatin1String("nodeInfo"))
        whenDone<DeliveryResult>(this, commands->exchangeNodeInfo(num), acked,
                                 report(QStringLiteral("NodeInfo отправлена")));
    else if (action == QLatin1String("exchangePosition"))
        whenDone<DeliveryResult>(this, commands->exchangePosition(num), acked,
                                 report(QStringLiteral("Позиция отправлена — ждём ответную")));
    else if (action == QLatin1String("favorite"))
        whenDone<bool>(this, commands->setFavorite(num, on), yes,
                       report(on ? QStringLiteral("Добавлено в избранное") : QStringLiteral("Убрано из избранного")));
    else if (action == QLatin1String("ignore")) {
        const std::optional<Node> row = _node(num);
        // True only with a working link and a node the radio itself knows; for a mirror-only or
        // unknown node, or with no link, the flag is set with `tell` false.
        const bool tell = canSend() && row && row->onRadio;
        whenDone<bool>(
            this, commands->setIgnored(num, on, tell), yes,
            report(on ? QStringLiteral("Нода игнорируется") : QStringLiteral("Нода больше не игнорируется")));
    } else if (action == QLatin1String("remove"))
        whenDone<bool>(this, commands->remove(num), yes, report(QStringLiteral("Нода удалена")));
    else if (action == QLatin1String("broadcastNodeInfo"))
        whenDone<DeliveryResult>(this, commands->broadcastNodeInfo(), acked,
                                 report(QStringLiteral("NodeInfo отправлена в сеть")));
    else if (action == QLatin1String("broadcastPosition"))
        whenDone<DeliveryResult>(this, commands->broadcastPosition(), acked,
                                 report(QStringLiteral("Позиция отправлена в сеть")));
    else if (action == QLatin1String("telemetry")) {
        // An unknown kind name starts no request, and no actionFinished follows.
        if (const auto kind = telemetryKindNamed(value.toString()))
            whenDone<DeliveryResult>(this, commands->requestTelemetry(num, *kind), acked,
                                     report(QStringLiteral("Запрос отправлен — ждём ответ")));
    } else if (action == QLatin1String("localStats"))
        whenDone<DeliveryResult>(this, commands->requestLocalStats(num), acked,
                                 report(QStringLiteral("Запрос отправлен — ждём ответ")));
    else if (action == QLatin1String("showOnMap"))
        gProviders->mapProviders().setFocusNodeNum(qint64(num));
}

TracerouteHistoryModel* NodesUi::traceHistory(double nodeNum) const {
    // Null without a container; the two methods below rely on this and then answer with an empty
    // text and false.
    return gProviders ? gProviders->nodeProviders().tracerouteHistory(qint64(nodeNum)) : nullptr;
}

QString NodesUi::traceSummaryAt(double id, double nodeNum) const {
    TracerouteHistoryModel* history = traceHistory(nodeNum);
    if (!history) return {};
    // Searches by the result's id and not by position, as rows may move when new traceroutes come
    // in. An id not in this node's history gives an empty text.
    for (const TracerouteResult& result : history->rows())
        if (result.id == qint64(id)) return traceSummary(result);
    return {};
}

// True as soon as one row of the history is pending, even if newer or older ones have finished.
bool NodesUi::tracePending(double nodeNum) const {
    TracerouteHistoryModel* history = traceHistory(nodeNum);
    if (!history) return false;
    for (const TracerouteResult& result : history->rows())
        if (traceStatus(result) == TraceStatus::pending) return true;
    return false;
}

QString NodesUi::dateTimeText(const QDateTime& time) { return node_texts::dateTimeText(time); }

// Tries the short name before the id text, while nodeTitle goes from the long name directly to the
// id.
QString NodesUi::longName(double nodeNum) const {
    const std::optional<Node> node = _node(quint32(nodeNum));
    if (node && !node->longName.isEmpty()) return node->longName;
    if (node && !node->shortName.isEmpty()) return node->shortName;
    return node_texts::nodeIdText(qint64(nodeNum));
}

// Builds everything the traceroute page shows: both hop lists, the legs and markers of its map,
// and the titles. Names and positions come from the node index at the time of the call, so an old
// result is drawn with the nodes' present places.
QVariantMap NodesUi::traceroute(double id) const {
    QVariantMap map;
    TracerouteValue* value = gProviders ? gProviders->nodeProviders().traceroute(qint64(id)) : nullptr;
    // Followed before the checks below, so a value that is still loading brings the page back here
    // once it changes.
    _follow(value, SIGNAL(changed()));
    map[QStringLiteral("ready")] = value && value->ready();
    // With "exists" false, "ready" separates the two cases: false is still loading, true is a
    // result that is not there.
    if (!value || !value->result()) {
        map[QStringLiteral("exists")] = false;
        return map;
    }
    const TracerouteResult& result = *value->result();
    const PositionRules rules = rulesOf(*gProviders);
    auto hops = [&](const QList<RouteHop>& list) {
        QVariantList out;
        for (const RouteHop& hop : list) {
            const std::optional<Node> node = _node(hop.num);
            // The three SNR cases stay apart: a missing value gives an empty string, NaN gives
            // "NaN", and −7.5 gives "-7.5 дБ". The NaN test has to come before the formatting.
            out.append(QVariantMap{
                {QStringLiteral("name"), longName(hop.num)},
                {QStringLiteral("placed"), node && nodePositionBy(*node, rules).has_value()},
                {QStringLiteral("snr"),
                 hop.snr ? (std::isnan(*hop.snr) ? QStringLiteral("NaN")
                                                 : QString::number(*hop.snr, 'f', 1) + QStringLiteral(" дБ"))
                         : QString()}});
        }
        return out;
    };
    // The route map: legs between placed hops, the markers of the placed nodes (first place of
    // each) and whether any hop is placed at all.
    const auto positionOf = [&](quint32 num) -> std::optional<HopPosition> {
        const std::optional<Node> node = _node(num);
        if (!node) return std::nullopt;
        const std::optional<DisplayedPosition> shown = nodePositionBy(*node, rules);
        if (!shown) return std::nullopt;
        // Passes the corrected mark along with the place, so that a leg ending at an estimated
        // point can be told from one between exact points.
        return HopPosition{shown->corrected, shown->lat, shown->lon};
    };
    const QList<RouteLeg> forwardLegs = routeLegs(result.forward, positionOf);
    const QList<RouteLeg> backLegs = routeLegs(result.back, positionOf);
    // Needs both directions complete, so it is worked out before any leg is written.
    const SharedLegs shared = sharedLegs(forwardLegs, backLegs);
    QVariantList legs;
    auto addLegs = [&](const QList<RouteLeg>& list, bool forward) {
        // A leg is dashed when it jumps over hops or when either end is approximate: skipped 1
        // between two exact ends is dashed, skipped 0 between the same ends is solid.
        for (const RouteLeg& leg : list)
            legs.append(QVariantMap{{QStringLiteral("forward"), forward},
                                    {QStringLiteral("aLat"), leg.a.lat},
                                    {QStringLiteral("aLon"), leg.a.lon},
                                    {QStringLiteral("bLat"), leg.b.lat},
                                    {QStringLiteral("bLon"), leg.b.lon},
                                    {QStringLiteral("skipped"), leg.skipped},
                                    {QStringLiteral("shared"), isShared(leg, shared)},
                                    {QStringLiteral("dashed"), leg.skipped > 0 || leg.a.approx || leg.b.approx}});
    };
    addLegs(forwardLegs, true);
    addLegs(backLegs, false);
    QVariantList markers;
    QSet<quint32> placed;
    // The first forward hop is highlighted along with the target. An empty route gives 0 here,
    // which then stands for no start.
    const quint32 first = result.forward.isEmpty() ? 0 : result.forward.first().num;
    for (const QList<RouteHop>* list : {&result.forward, &result.back})
        for (const RouteHop& hop : *list) {
            // The way back often passes the same nodes. With A, B, C forward and C, B, A back, the
            // forward list places all three and the back list adds nothing, so labels are not
            // drawn twice.
            if (placed.contains(hop.num)) continue;
            const std::optional<HopPosition> at = positionOf(hop.num);
            if (!at) continue;
            placed.insert(hop.num);
            const std::optional<Node> node = _node(hop.num);
            // Markers take the short name to fit on the map, while the hop lists use the long one.
            const QString label =
                node && !node->shortName.isEmpty() ? node->shortName : node_texts::nodeIdText(hop.num);
            markers.append(QVariantMap{{QStringLiteral("lat"), at->lat},
                                       {QStringLiteral("lon"), at->lon},
                                       {QStringLiteral("label"), label},
                                       {QStringLiteral("highlighted"), hop.num == result.target || hop.num == first}});
        }
    map[QStringLiteral("legs")] = legs;
    map[QStringLiteral("markers")] = markers;
    map[QStringLiteral("exists")] = true;
    map[QStringLiteral("target")] = double(result.target);
    map[QStringLiteral("title")] = longName(result.target);
    map[QStringLiteral("line")] = node_texts::dateTimeText(result.time) + QStringLiteral(" · ") + traceSummary(result);
    map[QStringLiteral("answered")] = result.answered;
    map[QStringLiteral("forward")] = hops(result.forward);
    map[QStringLiteral("back")] = hops(result.back);
    map[QStringLiteral("forwardTitle")] = QStringLiteral("Маршрут · ") + hopsText(result.forward);
    map[QStringLiteral("backTitle")] = QStringLiteral("Маршрут обратно · ") + hopsText(result.back);
    return map;
}

QVariantList NodesUi::telemetryKinds(double nodeNum) const {
    QVariantList list;
    if (!gProviders) return list;
    // The global function is meant; without the leading colons the name would find this method
    // instead.
    for (TelemetryKind kind : ::telemetryKinds()) {
        TelemetryModel* model = gProviders->nodeProviders().telemetry(quint32(nodeNum), kind);
        // Followed even when the model is empty, since the first sample is just what should make
        // its kind appear on the page.
        _follow(model, SIGNAL(samplesChanged()));
        if (!model || model->count() == 0) continue;
        // Counts on the rows running from oldest to newest. The count check above keeps last()
        // from being called on an empty list.
        const TelemetryRow& newest = model->rows().last();
        list.append(QVariantMap{{QStringLiteral("kind"), telemetryKindName(kind)},
                                {QStringLiteral("title"), telemetryTitle(kind)},
                                {QStringLiteral("age"), lastHeardText(newest.sample.time)}});
    }
    return list;
}
