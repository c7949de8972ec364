#pragma once

#include <QByteArray>
#include <QDateTime>

#include <optional>

// The caching headers of a tile server's answer as they came (empty when absent).
struct TileHeaders {
    QByteArray cacheControl;
    QByteArray expires;
    QByteArray date;
    QByteArray age;
    QByteArray etag;
    QByteArray lastModified;
};

// What a tile server said about one stored tile: how long after the server last confirmed it
// (sent it, or answered that it has not changed) it may be drawn without asking again, and the
// validators a conditional request sends back. A tile stored with no such record (by an earlier
// version of the program) has the default: stale, no validators.
struct TileFreshness {
    qint64 freshSeconds = 0;
    QByteArray etag;          // sent back as If-None-Match
    QByteArray lastModified;  // sent back as If-Modified-Since

    bool operator==(const TileFreshness&) const = default;
};

// Freshness of an answer with neither Cache-Control's max-age or no-cache nor Expires: a tenth of
// the time since Last-Modified, at most a week; a day when there is no Last-Modified either.
inline constexpr qint64 tileHeuristicFreshMaxSeconds = 7 * 86400;
inline constexpr qint64 tileDefaultFreshSeconds = 86400;

// The freshness of a tile from the headers of the answer that brought it, received at
// `receivedAt`: max-age before Expires (counted from the answer's Date), no-cache stale at once,
// less the Age a cache on the way reports. None when the server forbids storing it (no-store).
std::optional<TileFreshness> tileFreshness(const TileHeaders& headers, const QDateTime& receivedAt);

// The freshness of a stored tile that the server confirmed with a 304 answer: what the answer
// carries replaces the stored validators and freshness, what it leaves out stays. None when the
// answer forbids storing the tile.
std::optional<TileFreshness> renewedFreshness(const TileFreshness& stored, const TileHeaders& headers,
                                              const QDateTime& receivedAt);

// A validator as it is kept and sent back, from a server's answer or a stored record alike: trimmed;
// empty when it fails the checks. An ETag longer than 256 bytes or holding a control character (a
// line break would end the request's header line early) and a Last-Modified longer than that or
// that is no HTTP date are dropped.
QByteArray checkedEtag(const QByteArray& value);
QByteArray checkedLastModified(const QByteArray& value);

// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT", or the older "Sunday, 06-Nov-94 08:49:37 GMT"
// and "Sun Nov  6 08:49:37 1994") in UTC; an invalid date time for any other text.
QDateTime parseHttpDate(const QByteArray& text);
