/*
 * Cuts a message into plain text and web links by matching candidates, trimming their closing
 * punctuation and checking that they form an address with a host. The segment texts joined in
 * order give the original text again.
 */
#include "chat/link_split.h"

#include <QRegularExpression>

namespace {

const QRegularExpression& urlPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"((?:https?://|www\.)[^\s<>"]+)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

bool isTrailingPunctuation(QChar c) {
    static const QString trailing = QStringLiteral(".,;:!?)]}\u00BB'\"");
    return trailing.contains(c);
}

// The match without the punctuation that ends a sentence around it rather than the link.
QString trimmedCandidate(QString candidate) {
    while (!candidate.isEmpty() && isTrailingPunctuation(candidate.back())) {
        // A closing bracket stays while it has a partner in the link: "x_(y))." loses the dot and
        // one bracket and ends as "x_(y)".
        if (candidate.back() == u')' && candidate.count(u'(') >= candidate.count(u')')) break;
        candidate.chop(1);
    }
    return candidate;
}

}  // namespace

QList<LinkSegment> splitLinks(const QString& text) {
    QList<LinkSegment> segments;
    qsizetype end = 0;  // end of the last accepted link
    QRegularExpressionMatchIterator matches = urlPattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString candidate = trimmedCandidate(match.captured());
        if (candidate.isEmpty()) continue;
        // The added scheme goes only into the address; the segment keeps the text as written.
        const QString address = candidate.startsWith(QLatin1String("www."), Qt::CaseInsensitive)
                                    ? QStringLiteral("https://") + candidate
                                    : candidate;
        const QUrl url(address);
        // A rejected match leaves end where it was, so its characters join the next plain segment.
        if (!url.isValid() || url.host().isEmpty()) continue;
        const qsizetype start = match.capturedStart();
        if (start > end) segments.append(LinkSegment{std::nullopt, text.mid(end, start - end)});
        segments.append(LinkSegment{url, candidate});
        // Advances by the trimmed length, so punctuation cut from the link opens the following
        // plain text.
        end = start + candidate.size();
    }
    if (end < text.size()) segments.append(LinkSegment{std::nullopt, text.mid(end)});
    return segments;
}
