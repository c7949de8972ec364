/*
 * Selects and orders nodes for display, and stores those choices as JSON. apply is the full path:
 * it normalises the query once, drops nodes through _keeps and _matches, takes one SortKey per
 * survivor, sorts the keys with precedes and copies the nodes out in that order. matches and keeps
 * run the same tests on a single node, so their answers agree with apply for the same arguments.
 * encode and decode share the enumeration names, and decode falls back to the default filter when
 * a value cannot be accepted.
 */
#include "nodes/node_filter.h"

#include "core/proto/node_id.h"
#include "nodes/displayed_position.h"
#include "store/json/ordered_json_object.h"
#include "store/json/stored_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Held in microseconds so that the age limit is compared at the precision of Instant. Even the
// largest int of hours, about 7.7e18 microseconds, fits a signed 64-bit count.
constexpr std::chrono::microseconds _hour = std::chrono::hours(1);

// The one value of the whole filter that a stored text cannot hold: the decode failed.
struct Rejected {};

// A JSON number without a fraction within [low, high].
std::optional<qint64> _wholeNumber(const QJsonValue& value, double low, double high) {
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    // The range is checked before the cast, because converting a double that does not fit the
    // integer type is undefined. 5.0 passes as 5, while 5.5 is refused.
    if (!std::isfinite(number) || std::trunc(number) != number || number < low || number > high) return std::nullopt;
    return static_cast<qint64>(number);
}

// "onlineHours" and "maxHops": an integer or null (an absent key reads as null); any other value
// rejects the stored filter.
std::optional<int> _optionalInt(const QJsonValue& value) {
    if (value.isNull() || value.isUndefined()) return std::nullopt;
    const auto number = _wholeNumber(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    // Thrown through to decode, which catches it; a call from elsewhere would need its own
    // handler.
    if (!number) throw Rejected{};
    return static_cast<int>(*number);
}

// A missing key or a value of another kind, such as 1 or "true", reads as false and does not
// reject the filter.
bool _isTrue(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isBool() && value.toBool();
}

// None is written as an explicit null, not left out: decode reads a null "onlineHours" as any time
// but a missing one as the default 24.
QJsonValue _jsonOf(const std::optional<int>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// A node without a long name takes its place by its id text, so the name order has no empty keys.
QString _sortName(const Node& node) {
    return node.longName.isEmpty() ? nodeIdString(static_cast<quint64>(node.num)) : node.longName.toLower();
}

// Orders present values by `before` and puts missing ones after all present ones. Returns
// whether a decided; nothing when both are equal or both missing.
template <class T, class Before>
std::optional<bool> _compareOptional(const std::optional<T>& a, const std::optional<T>& b, Before before) {
    // Asking in both directions is what reveals a tie, which the caller then settles by later
    // criteria.
    if (a && b) {
        if (before(*a, *b)) return true;
        if (before(*b, *a)) return false;
        return std::nullopt;
    }
    if (a.has_value() != b.has_value()) return a.has_value();
    return std::nullopt;
}

// An SNR that is not a number sorts like a missing one.
std::optional<double> _snrOf(const Node& node) {
    // NaN is neither before nor after any number, so it would seem tied with both 3 and 8 although
    // these differ. std::sort requires a consistent order and its behaviour is undefined without
    // one.
    if (node.snr && std::isnan(*node.snr)) return std::nullopt;
    return node.snr;
}

}  // namespace

// These strings are also the stored form that decode compares with. Renaming one makes settings
// saved under the old name fall back to the default source.
QString nodeSourceName(NodeSource source) {
    switch (source) {
        case NodeSource::all:
            return QStringLiteral("all");
        case NodeSource::radio:
            return QStringLiteral("radio");
        case NodeSource::mirror:
            return QStringLiteral("mirror");
    }
    return {};
}

// Stored by encode like the source names, so the same care applies when changing a string.
QString nodeSortName(NodeSort sort) {
    switch (sort) {
        case NodeSort::lastHeard:
            return QStringLiteral("lastHeard");
        case NodeSort::name:
            return QStringLiteral("name");
        case NodeSort::snr:
            return QStringLiteral("snr");
        case NodeSort::hops:
            return QStringLiteral("hops");
    }
    return {};
}

bool NodeFilter::active() const {
    // Comparing with a default-constructed filter keeps this in step with the defaults in the
    // header. An hour limit of none differs from 24 and so counts as active.
    const NodeFilter defaults;
    return source != defaults.source || onlineHours != defaults.onlineHours || favoritesOnly || hideMqtt ||
           showIgnored || encryptedOnly || signedOnly || maxHops.has_value() || !roles.empty();
}

NodeFilter NodeFilter::copyWith(const Changes& changes) const {
    NodeFilter copy = *this;
    if (changes.query) copy.query = *changes.query;
    if (changes.source) copy.source = *changes.source;
    if (changes.onlineHours) copy.onlineHours = *changes.onlineHours;
    if (changes.favoritesOnly) copy.favoritesOnly = *changes.favoritesOnly;
    if (changes.hideMqtt) copy.hideMqtt = *changes.hideMqtt;
    if (changes.showIgnored) copy.showIgnored = *changes.showIgnored;
    // For this field and onlineHours the test looks at the outer optional only, so an inner none
    // is assigned and removes the limit.
    if (changes.maxHops) copy.maxHops = *changes.maxHops;
    if (changes.roles) copy.roles = *changes.roles;
    if (changes.encryptedOnly) copy.encryptedOnly = *changes.encryptedOnly;
    if (changes.signedOnly) copy.signedOnly = *changes.signedOnly;
    if (changes.sort) copy.sort = *changes.sort;
    return copy;
}

bool NodeFilter::matches(const Node& node, Instant now) const { return _matches(node, now, query.trimmed().toLower()); }

bool NodeFilter::_matches(const Node& node, Instant now, const QString& needle) const {
    // The needle must already be trimmed and lower case, as only the names are lowered here. One
    // hit in the long name, short name or id is enough, and an empty needle accepts every node.
    if (!needle.isEmpty() && !node.longName.toLower().contains(needle) && !node.shortName.toLower().contains(needle) &&
        !nodeIdString(static_cast<quint64>(node.num)).contains(needle))
        return false;

    if (source == NodeSource::radio && !node.onRadio) return false;
    if (source == NodeSource::mirror && !node.onMirror) return false;

    // With a limit of 24, an age of one microsecond over 24 hours fails. A node never heard fails
    // as soon as there is a limit.
    if (onlineHours) {
        // A lastHeard in the future has a negative age and passes.
        if (!node.lastHeard || now - instantOf(*node.lastHeard) > *onlineHours * _hour) return false;
    }

    if (favoritesOnly && !node.isFavorite) return false;
    if (hideMqtt && node.viaMqtt) return false;
    if (!showIgnored && node.isIgnored) return false;

    // An unknown hop count fails the limit, since the node cannot be shown to be near enough.
    if (maxHops && (!node.hopsAway || *node.hopsAway > *maxHops)) return false;
    if (!roles.empty() && !roles.contains(node.role)) return false;
    // A key that is present but empty is treated like no key.
    if (encryptedOnly && (!node.publicKey || node.publicKey->isEmpty())) return false;
    if (signedOnly && !node.hasXeddsaSigned) return false;
    return true;
}

bool NodeFilter::keeps(const Node& node, const std::optional<NodeArea>& area, bool correction,
                       std::optional<quint32> own, const JammerZones& zones, Instant now) const {
    return _keeps(node, area, correction, own, zones, now, query.trimmed().toLower());
}

bool NodeFilter::_keeps(const Node& node, const std::optional<NodeArea>& area, bool correction,
                        std::optional<quint32> own, const JammerZones& zones, Instant now,
                        const QString& needle) const {
    // This comes before the other tests so that no query, filter or area can hide the own node.
    if (own && node.num == static_cast<qint64>(*own)) return true;
    if (!_matches(node, now, needle)) return false;
    if (!area) return true;
    // The position is worked out only when an area is set and the node has passed the other tests.
    // Having none is no reason to drop the node.
    const std::optional<DisplayedPosition> position = nodePosition(node, correction, zones, now);
    if (!position) return true;
    // A distance that is not a number fails the comparison.
    return distanceKm(area->center, GeoPoint{position->lat, position->lon}) <= area->radiusKm;
}

// Only the field the current sort reads is filled in besides the common ones. Keys must therefore
// be compared by a filter with the same sort, and taken again when the sort changes.
NodeFilter::SortKey NodeFilter::sortKey(const Node& node, std::optional<quint32> own) const {
    // A node without a last-heard time sorts after every node with one (no instant is the
    // smallest count).
    SortKey key;
    key.num = node.num;
    // Without an own number this is false for each node, and the first rule in precedes has no
    // effect.
    key.own = own && node.num == static_cast<qint64>(*own);
    key.favorite = node.isFavorite;
    key.lastHeard = node.lastHeard ? qint64(instantOf(*node.lastHeard).time_since_epoch().count())
                                   : std::numeric_limits<qint64>::min();
    switch (sort) {
        case NodeSort::lastHeard:
            break;
        case NodeSort::name:
            key.name = _sortName(node);
            break;
        case NodeSort::snr:
            key.snr = _snrOf(node);
            break;
        case NodeSort::hops:
            key.hops = node.hopsAway;
            break;
    }
    return key;
}

bool NodeFilter::precedes(const SortKey& a, const SortKey& b) const {
    // Where the flags differ, the node that has the flag goes first; where they agree, the next
    // rule decides.
    if (a.own != b.own) return a.own;
    if (a.favorite != b.favorite) return a.favorite;
    std::optional<bool> decided;
    switch (sort) {
        case NodeSort::lastHeard:
            break;
        case NodeSort::name:
            // QString compares by UTF-16 code units.
            if (a.name != b.name) return a.name < b.name;
            break;
        case NodeSort::snr:
            // greater puts the strongest signal first, less the fewest hops. In both cases missing
            // values go last, whatever the direction.
            decided = _compareOptional(a.snr, b.snr, std::greater<>());
            break;
        case NodeSort::hops:
            decided = _compareOptional(a.hops, b.hops, std::less<>());
            break;
    }
    if (decided) return *decided;
    // Newest first, the nodes never heard last; then the lower number.
    if (a.lastHeard != b.lastHeard) return a.lastHeard > b.lastHeard;
    // Node numbers break the last tie. Equal keys give false both ways, as std::sort needs, and
    // nodes with different numbers never tie.
    return a.num < b.num;
}

QList<Node> NodeFilter::apply(const QList<Node>& nodes, const std::optional<NodeArea>& area, bool correction,
                              std::optional<quint32> own, const JammerZones& zones, Instant now) const {
    // Points into the caller's list, which stays unchanged during the call, so sorting moves
    // pointers and keys instead of whole nodes.
    struct Entry {
        const Node* node;
        SortKey key;
    };
    // Must be the same normalisation as in matches and keeps, or a single-node check could
    // disagree with the list.
    const QString needle = query.trimmed().toLower();
    std::vector<Entry> kept;
    kept.reserve(size_t(nodes.size()));
    for (const Node& node : nodes) {
        if (!_keeps(node, area, correction, own, zones, now, needle)) continue;
        kept.push_back(Entry{&node, sortKey(node, own)});
    }
    // An unstable sort is enough here, because precedes leaves no ties between nodes with
    // different numbers.
    std::sort(kept.begin(), kept.end(), [&](const Entry& a, const Entry& b) { return precedes(a.key, b.key); });

    QList<Node> result;
    result.reserve(static_cast<qsizetype>(kept.size()));
    for (const Entry& entry : kept) result.append(*entry.node);
    return result;
}

QString NodeFilter::encode() const {
    QJsonArray roleList;
    for (qint64 role : roles)  // a std::set is ascending
        roleList.append(role);
    // The query is left out on purpose of the stored form, so a decoded filter starts with an
    // empty one.
    OrderedJsonObject object;
    object.insert(QStringLiteral("source"), nodeSourceName(source))
        .insert(QStringLiteral("onlineHours"), _jsonOf(onlineHours))
        .insert(QStringLiteral("favoritesOnly"), favoritesOnly)
        .insert(QStringLiteral("hideMqtt"), hideMqtt)
        .insert(QStringLiteral("showIgnored"), showIgnored)
        .insert(QStringLiteral("maxHops"), _jsonOf(maxHops))
        .insert(QStringLiteral("roles"), roleList)
        .insert(QStringLiteral("encryptedOnly"), encryptedOnly)
        .insert(QStringLiteral("signedOnly"), signedOnly)
        .insert(QStringLiteral("sort"), nodeSortName(sort));
    return QString::fromUtf8(object.toJson());
}

NodeFilter NodeFilter::decode(const std::optional<QString>& text) {
    const std::optional<QJsonObject> stored = storedJsonObject(text);
    if (!stored) return {};
    const QJsonObject& object = *stored;

    NodeFilter filter;
    try {
        const QJsonValue source = object.value(QLatin1String("source"));
        for (NodeSource candidate : {NodeSource::all, NodeSource::radio, NodeSource::mirror}) {
            // An unknown name or a value that is not a string matches no candidate and leaves the
            // default in place, without rejecting the rest.
            if (source.isString() && source.toString() == nodeSourceName(candidate)) filter.source = candidate;
        }
        // The presence test matters because _optionalInt reads a missing key as none, which would
        // replace the default of 24 hours with any time. "maxHops" needs no such test, as its
        // default is none already.
        if (object.contains(QLatin1String("onlineHours")))
            filter.onlineHours = _optionalInt(object.value(QLatin1String("onlineHours")));
        filter.favoritesOnly = _isTrue(object, "favoritesOnly");
        filter.hideMqtt = _isTrue(object, "hideMqtt");
        filter.showIgnored = _isTrue(object, "showIgnored");
        filter.maxHops = _optionalInt(object.value(QLatin1String("maxHops")));
        const QJsonValue roles = object.value(QLatin1String("roles"));
        if (roles.isArray()) {
            constexpr double largest = 9007199254740992.0;  // 2^53: every integer below is exact
            for (const QJsonValue& role : roles.toArray()) {
                // An unusable element is skipped and the others are kept, while a "roles" value
                // that is neither an array nor null rejects the filter. Duplicates collapse in the
                // set.
                if (const auto number = _wholeNumber(role, -largest, largest)) filter.roles.insert(*number);
            }
        } else if (!roles.isNull() && !roles.isUndefined()) {
            throw Rejected{};
        }
        filter.encryptedOnly = _isTrue(object, "encryptedOnly");
        filter.signedOnly = _isTrue(object, "signedOnly");
        const QJsonValue sort = object.value(QLatin1String("sort"));
        for (NodeSort candidate : {NodeSort::lastHeard, NodeSort::name, NodeSort::snr, NodeSort::hops}) {
            if (sort.isString() && sort.toString() == nodeSortName(candidate)) filter.sort = candidate;
        }
    } catch (const Rejected&) {
        // Returns a fresh default, so fields read before the rejection are discarded too: a valid
        // "source" of "radio" followed by a "maxHops" of "3" as text ends with source all.
        return {};
    }
    return filter;
}

QList<qint64> roleChoices(const std::set<qint64>& selected) {
    // The order here is the order of the choices on screen and is deliberately not numeric, so
    // sorting this list would rearrange them.
    QList<qint64> choices{0, 1, 8, 12, 5, 9, 6, 7, 10, 4, 2, 11};
    if (selected.contains(3)) choices.append(3);
    return choices;
}
