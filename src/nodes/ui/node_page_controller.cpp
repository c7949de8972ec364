/*
 * Keeps one snapshot of what the page shows about a node and announces it with a single changed
 * signal when any part differs. A new number or a databaseChanged restarts the row query in
 * _watch; the query's callbacks store a row or a failure text, and _refresh builds the next
 * snapshot from these together with the context, the settings and the clock. _delivered, _failure
 * and _row therefore have to be set before _refresh is called. Each refresh ends in _askMirror,
 * which decides whether to request the node from the mirror.
 */
#include "nodes/ui/node_page_controller.h"

#include "app/provider_container.h"
#include "core/async/future_outcome.h"
#include "core/geo/geo.h"
#include "mesh/node_actions.h"
#include "mirror/mirror_providers.h"
#include "nodes/clock.h"
#include "nodes/displayed_position.h"
#include "nodes/node_providers.h"
#include "nodes/node_settings.h"
#include "nodes/ui/node_texts.h"
#include "nodes/ui/nodes_context.h"
#include "nodes/ui/web_map_settings.h"
#include "store/app_database.h"
#include "store/app_settings.h"
#include "store/live_sources.h"
#include "store/sql/live_query.h"
#include "store/tables/nodes_table.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

namespace {

// The mirror fetches running, one per node.
QSet<quint32>& mirrorFetches() {
    // One set for the whole process, shared by every page controller, so a second page on the same
    // node finds its number here and starts no second fetch.
    static QSet<quint32> running;
    return running;
}

}  // namespace

NodePageController::NodePageController(NodesContext* context, QObject* parent) : QObject(parent), ContextLink(context) {
    if (context) contextSet();
}

void NodePageController::contextSet() {
    NodesContext* environment = context();
    // The page's own query covers just the shown node, while fromOwn also depends on the own
    // node's row, which is read through the context.
    connect(environment, &NodesContext::nodesChanged, this, &NodePageController::_refresh);
    connect(environment, &NodesContext::stateChanged, this, &NodePageController::_refresh);
    LiveSources& sources = environment->container().liveSources();
    connect(&sources, &LiveSources::databaseChanged, this, &NodePageController::_watch);
}

// Defined here because the header only declares LiveQuery, and destroying the unique_ptr needs the
// complete type.
NodePageController::~NodePageController() = default;

void NodePageController::_watch() {
    // The old query and its results are dropped before a new query starts, so the previous node's
    // row cannot appear under the new number while the page is loading.
    _query.reset();
    _delivered = false;
    _failure.clear();
    _row.reset();
    NodesContext* environment = context();
    if (environment && _nodeNum >= 0) {
        LiveSources& sources = environment->container().liveSources();
        // A copy for the callbacks, so a failure report names the node this query was made for.
        const qint64 num = _nodeNum;
        // The row with that number, whatever its source (the radio, the mirror or both): only a
        // change of this row reaches the page.
        _query = sources.database().nodes().watchOne(
            SqlExpr(QStringLiteral("\"num\" = ?"), {QVariant(num)}), this,
            [this](const std::optional<Node>& row) {
                // An empty row counts as delivered too: that is how a missing node (not loading,
                // no error, exists false) differs from one still being read.
                _delivered = true;
                _failure.clear();
                _row = row;
                _refresh();
            },
            [this, num](std::exception_ptr failure) {
                // The page shows the failure's own text; the journal gets it once, for the report.
                const QString shown = failureMessage(failure);
                // The comparison has to come before _failure is overwritten, or the text would be
                // compared with itself and never reported. A delivered row clears _failure, so the
                // same failure after a good reading is reported again.
                if (NodesContext* environment = context(); environment && shown != _failure)
                    environment->container().reportError(node_texts::nodeIdText(num) + QStringLiteral(": ") +
                                                         QString(shown).replace(QLatin1Char('\n'), QLatin1Char(' ')) +
                                                         QStringLiteral(" (") + failureDetail(failure) +
                                                         QLatin1Char(')'));
                // _row keeps its last value, but _refresh passes over it while _failure has text,
                // so the page shows the error and not stale facts.
                _failure = shown;
                _refresh();
            });
    }
    _refresh();
}

QString NodePageController::mapSearchAddress(const QString& base, double latitude, double longitude) {
    if (base.isEmpty()) return {};
    QUrl url(base);
    QUrlQuery query(url);
    // Only "q" is replaced and the base's other parameters survive: a query of z=5&q=old keeps z=5
    // and gets the new point as its q.
    query.removeAllQueryItems(QStringLiteral("q"));
    // Full precision in the shortest text that reads back as the same number.
    query.addQueryItem(QStringLiteral("q"), QString::number(latitude, 'g', QLocale::FloatingPointShortest) +
                                                QLatin1Char(',') +
                                                QString::number(longitude, 'g', QLocale::FloatingPointShortest));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

void NodePageController::setNodeNum(double nodeNum) {
    // A double holds every 32-bit node number exactly, so QML can pass one without loss.
    const qint64 num = qint64(nodeNum);
    if (num == _nodeNum) return;
    _nodeNum = num;
    // Sent before _watch, so a handler of this signal still reads the previous node's facts.
    emit nodeNumChanged();
    _watch();
}

void NodePageController::_refresh() {
    // Built from defaults on every call: a field whose condition no longer holds falls back to
    // blank instead of keeping its old value.
    Facts next;
    NodesContext* environment = context();
    next.idText = node_texts::nodeIdText(_nodeNum);
    next.title = next.idText;
    if (environment && _nodeNum >= 0) {
        ProviderContainer& providers = environment->container();
        next.loading = !_delivered && _failure.isEmpty();
        next.error = _failure;
        // Read by number from the settings, outside the row check, so the note is there even while
        // the row is loading, failed or missing.
        next.note = providers.appSettings().nodeNote(quint32(_nodeNum));
        if (_row && _failure.isEmpty()) {
            const Node& node = *_row;
            const std::optional<quint32> own = environment->ownNodeNum();
            const bool isOwn = own && *own == quint32(node.num);
            const Instant now = environment->clock().now();
            next.exists = true;
            next.title = node_texts::nodeTitle(node);
            next.shortName = node.shortName;
            next.headerLine = node_texts::headerLine(node, now);
            next.favorite = node.isFavorite;
            next.ignored = node.isIgnored;
            next.mismatch = node.newPublicKey.has_value();
            next.own = isOwn;
            next.onRadio = node.onRadio;
            if (node.publicKey && !node.publicKey->isEmpty())
                next.publicKey = QString::fromLatin1(node.publicKey->toBase64());
            // The leading :: is needed, because inside the class the plain name finds the getter
            // contactUrl. The same goes for ::positionNote and ::hasPosition below.
            next.contactUrl = ::contactUrl(node, isOwn).value_or(QString());
            // Each pair is wrapped in a QVariant of its own; appending the bare list would splice
            // label and value into details as separate entries.
            for (const auto& [label, value] : node_texts::detailsPairs(node, now))
                next.details.append(QVariant(QVariantList{label, value}));
            if (const std::optional<node_texts::BoardCard> card = node_texts::boardCard(node.hwModel)) {
                next.boardTitle = card->title;
                next.boardName = card->name;
                next.boardDescription = card->description;
                next.boardPictures = card->pictures;
            }
            // Worked out without the position rules applied to the card below, so the two
            // positions may disagree.
            next.mapPosition = nodePosition(node, false, {}, now).has_value();
            const NodeSettings& settings = *providers.nodeProviders().settings();
            const PositionRules rules{settings.positionCorrection(), settings.jammerZones()};
            if (const std::optional<DisplayedPosition> shown = nodePositionBy(node, rules, now)) {
                next.hasPosition = true;
                next.latitude = shown->lat;
                next.longitude = shown->lon;
                // Rounded to five decimals for reading, about 1.1 m of latitude; mapAddress gets
                // the unrounded values.
                next.coordinates =
                    QString::number(shown->lat, 'f', 5) + QStringLiteral(", ") + QString::number(shown->lon, 'f', 5);
                QString subtitle = ::positionNote(*shown, now).value_or(QString());
                // The altitude is a fallback for an empty note, and only when the shown position
                // has neither the mirror flag nor a time.
                if (subtitle.isEmpty() && !shown->mirror && !shown->at && node.altitude)
                    subtitle = QStringLiteral("высота ") + QString::number(*node.altitude) + QStringLiteral(" м");
                next.positionNote = subtitle;
                next.mapAddress = mapSearchAddress(QStringLiteral(TARVOLT_WEB_MAP_ADDRESS), shown->lat, shown->lon);
                if (!isOwn && own) {
                    const std::optional<Node> ownRow = environment->node(*own);
                    // Guards the dereferences below, as the latitude and longitude of a row are
                    // optional. The own end uses the row's stored coordinates, the other end the
                    // displayed ones.
                    if (ownRow && ::hasPosition(*ownRow)) {
                        const GeoPoint from{*ownRow->latitude, *ownRow->longitude};
                        const GeoPoint to{shown->lat, shown->lon};
                        next.fromOwn = distanceText(distanceKm(from, to)) + QStringLiteral(", ") +
                                       bearingText(bearingDeg(from, to));
                    }
                }
            }
        }
    }
    // The comparison covers every field of Facts, so a refresh that alters nothing visible stays
    // silent.
    if (!(next == _facts)) {
        _facts = next;
        emit changed();
    }
    _askMirror();
}

void NodePageController::_askMirror() {
    NodesContext* environment = context();
    if (!environment || _nodeNum < 0 || _mirrorAskedFor == _nodeNum) return;
    const quint32 num = quint32(_nodeNum);
    const std::optional<Node>& node = _row;
    if (!node || !node_texts::wantsMirrorDetail(*node, environment->isOwn(num))) return;
    // Set only once a row wants the detail, so a row still loading leaves the question open. It is
    // also set when another page's fetch is running, which then counts as this page's request.
    // Going from node A to a node B that is asked for and back asks for A again.
    _mirrorAskedFor = _nodeNum;
    if (mirrorFetches().contains(num)) return;
    mirrorFetches().insert(num);
    // The callback is tied to the context and captures only the number, so the removal does not
    // depend on this page outliving the fetch. A number left in the set would block later fetches
    // of that node.
    whenFinished(environment->container().mirrorProvider().refreshNode(num), environment,
                 [num](const QFuture<void>&) { mirrorFetches().remove(num); });
}

void NodePageController::setNote(const QString& text) {
    // The snapshot is not touched here: the page gets the new note when a later _refresh reads it
    // from the settings.
    if (NodesContext* environment = context(); environment && _nodeNum >= 0)
        // AppSettings reports a write that fails (a toast).
        ignoreOutcome(environment->container().appSettings().saveNodeNote(quint32(_nodeNum), text.trimmed()));
}

void NodePageController::copy(const QString& text) const {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}
