#include "map/tile_freshness.h"

#include <QList>

#include <algorithm>

namespace {

// Delta-seconds beyond this are taken as this (about 68 years).
constexpr qint64 _longestSeconds = 2147483648;
// Longer validators are not kept: no tile server sends them, and the stored record stays small.
constexpr qsizetype _longestValidator = 256;

// A count of seconds of digits only (a quoted one too); none for any other text.
std::optional<qint64> _seconds(QByteArray text) {
    text = text.trimmed();
    if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"')) text = text.mid(1, text.size() - 2);
    if (text.isEmpty()) return std::nullopt;
    for (const char c : std::as_const(text))
        if (c < '0' || c > '9') return std::nullopt;
    if (text.size() > 10) return _longestSeconds;
    return std::min(text.toLongLong(), _longestSeconds);
}

struct CacheControl {
    bool noStore = false;
    bool noCache = false;
    std::optional<qint64> maxAge;
};

CacheControl _cacheControl(const QByteArray& value) {
    CacheControl result;
    for (const QByteArray& part : value.split(',')) {
        const qsizetype equals = part.indexOf('=');
        const QByteArray name = (equals < 0 ? part : part.left(equals)).trimmed().toLower();
        if (name == "no-store") {
            result.noStore = true;
        } else if (name == "no-cache") {
            result.noCache = true;
        } else if (name == "max-age" && !result.maxAge) {
            // A max-age that is not a number makes the answer stale at once.
            result.maxAge = _seconds(equals < 0 ? QByteArray() : part.mid(equals + 1)).value_or(0);
        }
    }
    return result;
}

// How long the answer is fresh by what it says itself (before the Age of caches on the way), or
// none when it says nothing about that.
std::optional<qint64> _lifetime(const TileHeaders& headers, const CacheControl& control, const QDateTime& receivedAt) {
    if (control.noCache) return 0;
    if (control.maxAge) return *control.maxAge;
    if (headers.expires.trimmed().isEmpty()) return std::nullopt;
    // An Expires that is not a date ("0", "-1") means already expired.
    const QDateTime expires = parseHttpDate(headers.expires);
    if (!expires.isValid()) return 0;
    // Counted from the server's own Date, so that a difference between the clocks does not count.
    const QDateTime date = parseHttpDate(headers.date);
    return std::max<qint64>(0, (date.isValid() ? date : receivedAt).secsTo(expires));
}

qint64 _age(const TileHeaders& headers) { return _seconds(headers.age).value_or(0); }

int _month(const QByteArray& name) {
    static const char* const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    const QByteArray lower = name.toLower();
    for (int i = 0; i < 12; ++i)
        if (lower == names[i]) return i + 1;
    return 0;
}

int _number(const QByteArray& text) {
    const std::optional<qint64> value = text.size() <= 4 ? _seconds(text) : std::nullopt;
    return value ? int(*value) : -1;
}

QTime _time(const QByteArray& text) {
    const QList<QByteArray> parts = text.split(':');
    if (parts.size() != 3 || parts[0].size() != 2 || parts[1].size() != 2 || parts[2].size() != 2) return {};
    return QTime(_number(parts[0]), _number(parts[1]), _number(parts[2]));
}

}  // namespace

std::optional<TileFreshness> tileFreshness(const TileHeaders& headers, const QDateTime& receivedAt) {
    const CacheControl control = _cacheControl(headers.cacheControl);
    if (control.noStore) return std::nullopt;
    TileFreshness freshness;
    freshness.etag = checkedEtag(headers.etag);
    freshness.lastModified = checkedLastModified(headers.lastModified);
    qint64 lifetime = tileDefaultFreshSeconds;
    if (const std::optional<qint64> told = _lifetime(headers, control, receivedAt)) {
        lifetime = *told;
    } else if (!freshness.lastModified.isEmpty()) {
        const QDateTime date = parseHttpDate(headers.date);
        const qint64 unchanged = parseHttpDate(freshness.lastModified).secsTo(date.isValid() ? date : receivedAt);
        lifetime = std::clamp<qint64>(unchanged / 10, 0, tileHeuristicFreshMaxSeconds);
    }
    freshness.freshSeconds = std::max<qint64>(0, lifetime - _age(headers));
    return freshness;
}

std::optional<TileFreshness> renewedFreshness(const TileFreshness& stored, const TileHeaders& headers,
                                              const QDateTime& receivedAt) {
    const CacheControl control = _cacheControl(headers.cacheControl);
    if (control.noStore) return std::nullopt;
    TileFreshness renewed = stored;
    if (const QByteArray etag = checkedEtag(headers.etag); !etag.isEmpty()) renewed.etag = etag;
    if (const QByteArray modified = checkedLastModified(headers.lastModified); !modified.isEmpty())
        renewed.lastModified = modified;
    if (const std::optional<qint64> lifetime = _lifetime(headers, control, receivedAt))
        renewed.freshSeconds = std::max<qint64>(0, *lifetime - _age(headers));
    return renewed;
}

QByteArray checkedEtag(const QByteArray& value) {
    const QByteArray etag = value.trimmed();
    if (etag.size() > _longestValidator) return {};
    for (const char c : etag)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return {};
    return etag;
}

QByteArray checkedLastModified(const QByteArray& value) {
    const QByteArray text = value.trimmed();
    return text.size() <= _longestValidator && parseHttpDate(text).isValid() ? text : QByteArray();
}

QDateTime parseHttpDate(const QByteArray& text) {
    const QList<QByteArray> parts = text.simplified().split(' ');
    int day = -1, month = 0, year = -1;
    QTime time;
    if (parts.size() == 6 && parts[0].endsWith(',') && parts[5] == "GMT") {
        // Sun, 06 Nov 1994 08:49:37 GMT
        day = _number(parts[1]);
        month = _month(parts[2]);
        year = parts[3].size() == 4 ? _number(parts[3]) : -1;
        time = _time(parts[4]);
    } else if (parts.size() == 4 && parts[0].endsWith(',') && parts[3] == "GMT") {
        // Sunday, 06-Nov-94 08:49:37 GMT: a two-digit year from 70 on is of the 1900s.
        const QList<QByteArray> date = parts[1].split('-');
        if (date.size() == 3 && date[2].size() == 2) {
            day = _number(date[0]);
            month = _month(date[1]);
            year = _number(date[2]);
            if (year >= 0) year += year >= 70 ? 1900 : 2000;
        }
        time = _time(parts[2]);
    } else if (parts.size() == 5) {
        // Sun Nov  6 08:49:37 1994
        month = _month(parts[1]);
        day = _number(parts[2]);
        time = _time(parts[3]);
        year = parts[4].size() == 4 ? _number(parts[4]) : -1;
    }
    if (year < 0) return {};
    const QDate date(year, month, day);
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time, Qt::UTC);
}
