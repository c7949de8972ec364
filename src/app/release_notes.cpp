/*
 * Turns Markdown release notes into a flat list of blocks and makes a short preview from them. The
 * parser walks the lines with one open paragraph or bullet, which gathers words until an empty
 * line, a heading, a list item or the end of the text flushes it. Text passes through inlineText
 * on its way in, so the blocks hold words without their marks.
 */
#include "app/release_notes.h"

#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace {

// Makes \s, \S and \b follow Unicode, so that Cyrillic letters count as word characters.
constexpr auto unicode = QRegularExpression::UseUnicodePropertiesOption;

// The block still being gathered. At most one of the two is set: a bullet starts right after a
// flush, and while it is open plain lines go to it.
struct Pending {
    std::optional<QString> paragraph;
    std::optional<QString> bullet;

    // A block whose marks left no text is not shown at all (an empty dot or heading).
    void flush(QList<NotesBlock>& blocks) {
        if (paragraph && !paragraph->isEmpty()) blocks.append({NotesBlock::Kind::paragraph, *paragraph});
        if (bullet && !bullet->isEmpty()) blocks.append({NotesBlock::Kind::bullet, *bullet});
        paragraph.reset();
        bullet.reset();
    }
};

// Two texts joined with a blank; an empty side adds no blank.
QString joined(const QString& left, const QString& right) {
    if (left.isEmpty()) return right;
    if (right.isEmpty()) return left;
    return left + u' ' + right;
}

}  // namespace

QString ReleaseNotes::inlineText(const QString& text) {
    static const QRegularExpression link(QStringLiteral(R"(\[([^\]]+)\]\([^)]*\))"), unicode);
    // The opening mark must follow a blank or start the text, so "snake_case" keeps its
    // underscore. The lookahead leaves the blank after a closing mark unconsumed, so in "*a* *b*"
    // it can open the second match.
    static const QRegularExpression emphasis(QStringLiteral(R"((^|\s)[*_](\S[^*_]*\S|\S)[*_](?=\s|$|[.,;:!?]))"),
                                             unicode);
    QString out = text;
    out.replace(link, QStringLiteral("\\1"));
    // Double marks must go before the emphasis step, which would take only the outer pair and turn
    // "**bold**" into "*bold*".
    out.remove(QStringLiteral("**"));
    out.remove(QStringLiteral("__"));
    out.remove(u'`');
    out.replace(emphasis, QStringLiteral("\\1\\2"));
    return out.trimmed();
}

ReleaseNotes ReleaseNotes::parse(const QString& markdown) {
    static const QRegularExpression heading(QStringLiteral(R"(^#{1,6}\s+(.*)$)"), unicode);
    static const QRegularExpression listItem(QStringLiteral(R"(^[-*+]\s+(.*)$)"), unicode);
    static const QRegularExpression productTitle(QStringLiteral(R"(^Tarvolt Mesh\b)"),
                                                 QRegularExpression::CaseInsensitiveOption | unicode);
    QString text = markdown;
    text.remove(u'\r');
    QList<NotesBlock> blocks;
    Pending pending;
    for (const QString& rawLine : text.split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty()) {
            pending.flush(blocks);
            continue;
        }
        if (const QRegularExpressionMatch m = heading.match(line); m.hasMatch()) {
            // Flushed even if the heading itself is then dropped, so the text above and below it
            // never runs together.
            pending.flush(blocks);
            const QString title = inlineText(m.captured(1));
            // The title is tested after its inline marks are gone, so a product name set in bold
            // is recognised too.
            if (!title.isEmpty() && !productTitle.match(title).hasMatch())
                blocks.append({NotesBlock::Kind::heading, title});
            continue;
        }
        if (const QRegularExpressionMatch m = listItem.match(line); m.hasMatch()) {
            pending.flush(blocks);
            pending.bullet = inlineText(m.captured(1));
            continue;
        }
        const QString words = inlineText(line);
        // An open bullet takes the line before a paragraph can: "- one" followed by "two" gives
        // the single bullet "one two".
        if (pending.bullet)
            pending.bullet = joined(*pending.bullet, words);
        else
            pending.paragraph = pending.paragraph ? joined(*pending.paragraph, words) : words;
    }
    // The last block may have no empty line after it, so it is still open here.
    pending.flush(blocks);
    return ReleaseNotes(std::move(blocks));
}

QString ReleaseNotes::summary() const {
    QStringList parts;
    for (const NotesBlock& block : _blocks) {
        // The first paragraph is taken even when headings come before it. Without a paragraph the
        // headings stand alone.
        if (block.kind == NotesBlock::Kind::paragraph) {
            parts.append(block.text);
            break;
        }
    }
    QStringList headings;
    for (const NotesBlock& block : _blocks)
        if (block.kind == NotesBlock::Kind::heading) headings.append(block.text);
    if (!headings.isEmpty()) parts.append(headings.join(QStringLiteral(" · ")));
    return parts.join(u'\n');
}
