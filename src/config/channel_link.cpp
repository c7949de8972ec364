/*
 * Reads a channel link, or its bare payload, into a channel set with an add flag, and writes such
 * links. Parsing goes from cheap checks to costly ones: text length, link form, payload length,
 * Base64, number of entries, and only then the protobuf decoding. Each step relies on the ones
 * before it, so their order matters. Refusals leave as ConfigFormatError with a text ready to
 * show.
 */
#include "config/channel_link.h"

#include "config/channel_link_settings.h"
#include "config/config_format_error.h"
#include "core/proto/wire.h"

#include <QStringList>
#include <QUrl>

#include <optional>

namespace {

[[noreturn]] void _fail(const char* text) { throw ConfigFormatError(QString::fromUtf8(text)); }

// The add flag of a parameter list ("a=1&add=true"): the first "add" parameter decides; none
// when there is none or its value is not a yes or a no.
std::optional<bool> _flag(const QString& parameters) {
    for (const QString& part : parameters.split(QLatin1Char('&'))) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        const QString name = (eq < 0 ? part : part.left(eq)).toLower();
        if (name != QLatin1String("add")) continue;
        // A bare "add" without "=" means yes, so "x=1&ADD" gives true.
        const QString value =
            eq < 0 ? QStringLiteral("true") : QUrl::fromPercentEncoding(part.mid(eq + 1).toUtf8()).toLower();
        if (value == QLatin1String("1") || value == QLatin1String("true") || value == QLatin1String("yes")) return true;
        if (value == QLatin1String("0") || value == QLatin1String("false") || value == QLatin1String("no"))
            return false;
        // The search ends at the first "add" even if its value is unreadable: "add=maybe&add=true"
        // gives none, which lets the caller look elsewhere.
        return std::nullopt;
    }
    return std::nullopt;
}

// The channel entries (field 1 of a ChannelSet) in the encoded set, counted without decoding any
// of them; counting stops one past `most`. Bytes that are no message are left to the decoder.
int _channelEntries(const QByteArray& bytes, int most) {
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = at + bytes.size();
    // Reads a protobuf varint: seven bits a byte, lowest group first, the top bit set while more
    // follow. Bytes 0x96 0x01 give 22 + (1 << 7) = 150. It fails when the input ends early or
    // after ten bytes without a last one.
    const auto varint = [&](quint64& value) {
        value = 0;
        for (int shift = 0; shift < 64 && at < end; shift += 7) {
            const unsigned char byte = *at++;
            value |= quint64(byte & 0x7F) << shift;
            if (!(byte & 0x80)) return true;
        }
        return false;
    };
    int entries = 0;
    while (at < end && entries <= most) {
        quint64 key = 0;
        quint64 length = 0;
        if (!varint(key)) break;
        // The low three bits of the key are the wire type, the rest is the field number. Key 0x0A
        // splits into type 2 and field 1, which is a channel entry.
        switch (key & 7) {
            case 0:
                if (!varint(length)) return entries;
                // The varint just read was the field's value, not a length, so the skipping below
                // must not run for it.
                continue;
            case 1:
                length = 8;
                break;
            case 2:
                if (!varint(length)) return entries;
                break;
            case 5:
                length = 4;
                break;
            default:
                return entries;
        }
        // Compared with the remaining bytes before the pointer moves, so a huge declared length
        // cannot carry it past the end.
        if (length > quint64(end - at)) return entries;
        at += length;
        if ((key >> 3) == 1 && (key & 7) == 2) ++entries;
    }
    return entries;
}

bool _isChannelUri(const QUrl& url) {
    if (!url.userInfo().isEmpty() || url.port() != -1) return false;
    QStringList segments;
    for (const QString& segment : url.path(QUrl::FullyDecoded).split(QLatin1Char('/'))) {
        // Dropping empty segments makes "/e" and "/e/" the same path.
        if (!segment.isEmpty()) segments.append(segment.toLower());
    }
    const QString scheme = url.scheme().toLower();
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    if (scheme == QLatin1String("durazodaze")) {
        if (!host.isEmpty()) return host == QLatin1String("e") && segments.isEmpty();
        return segments == QStringList{QStringLiteral("e")};
    }
    if (scheme == QLatin1String("https")) {
        const QString own = ChannelLink::host().toLower();
        if (host != own && host != QStringLiteral("www.") + own) return false;
        return segments == QStringList{QStringLiteral("e")};
    }
    return false;
}

}  // namespace

QString ChannelLink::host() { return QString::fromLatin1(ChannelLinkSettings::linkHost); }

int ChannelLink::maxText() {
    // Uses "add=false" because it is one character longer than "add=true".
    const QString frame = QStringLiteral("<https://www.") + host() + QStringLiteral("/e/?add=false#?add=false>");
    return int(frame.size()) + maxPayload;
}

ChannelLink ChannelLink::parse(const QString& input) {
    if (input.size() > maxText()) _fail("Ссылка слишком длинная");
    QString text = input.trimmed();
    if (text.startsWith(QLatin1Char('<'))) text.remove(0, 1);
    if (text.endsWith(QLatin1Char('>'))) text.chop(1);
    if (text.isEmpty()) _fail("Ссылка пуста");

    QString payload = text;
    bool add = false;
    const QUrl url(text);
    // URL-safe Base64 has no colon, so a bare payload parses without scheme or host and is taken
    // as it stands.
    if (url.isValid() && (!url.scheme().isEmpty() || !url.host().isEmpty())) {
        if (!_isChannelUri(url)) _fail("Это не ссылка на каналы Durazodaze");
        const QString fragment = url.fragment(QUrl::FullyEncoded);
        const qsizetype question = fragment.indexOf(QLatin1Char('?'));
        payload = QUrl::fromPercentEncoding((question < 0 ? fragment : fragment.left(question)).toUtf8());
        std::optional<bool> flag;
        if (question >= 0) flag = _flag(fragment.mid(question + 1));
        // The fragment's flag wins; the query counts only when the fragment gives no clear yes or
        // no. With "?add=true" before the "#" and "?add=false" after the payload, the result is
        // false.
        if (!flag && url.hasQuery()) flag = _flag(url.query(QUrl::FullyEncoded));
        add = flag.value_or(false);
    }

    if (payload.isEmpty()) _fail("В ссылке нет данных каналов");
    if (payload.size() > maxPayload) _fail("Ссылка слишком длинная");

    QByteArray base64 = payload.toLatin1();
    // Characters outside Latin-1 are lost in the conversion, so a text that does not survive the
    // round trip is refused.
    if (QString::fromLatin1(base64) != payload) _fail("Неверные данные каналов в ссылке");
    // Both Base64 alphabets are accepted by mapping the standard one to the URL-safe one. Padding
    // is restored to a multiple of four: 6 characters get two "=".
    base64.replace('+', '-').replace('/', '_');
    while (base64.size() % 4 != 0) base64.append('=');
    // Without the abort flag Qt would skip invalid characters and decode the rest into different
    // bytes.
    const auto decoded =
        QByteArray::fromBase64Encoding(base64, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) _fail("Неверные данные каналов в ссылке");

    // A link fills the radio's slots at most: a longer list is refused before its entries are read.
    if (_channelEntries(decoded.decoded, maxChannels) > maxChannels) _fail("В ссылке больше 8 каналов");

    ChannelLink link;
    // Translates the decoder's exception so that callers handle a single error type.
    try {
        link.channelSet = fromBuffer<durazodaze::ChannelSet>(decoded.decoded);
    } catch (const InvalidMessageError&) {
        _fail("Не удалось прочитать данные каналов");
    }
    link.add = add;
    if (add) link.channelSet.clear_lora_config();
    return link;
}

QString ChannelLink::encode(const durazodaze::ChannelSet& set, bool add) {
    // Works on a copy, so the caller's set keeps its LoRa settings.
    durazodaze::ChannelSet copy = set;
    if (add) copy.clear_lora_config();
    const QByteArray payload =
        writeToBuffer(copy).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QStringLiteral("https://") + host() + QStringLiteral("/e/") +
           (add ? QStringLiteral("?add=true") : QString()) + QLatin1Char('#') + QString::fromLatin1(payload);
}
