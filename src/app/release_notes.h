// Release notes read from their Markdown text into simple blocks for the update banner and the
// about card: headings, list items and paragraphs, with inline marks (links, bold, code,
// emphasis) reduced to their words. Headings that start with the product name ("Tarvolt Mesh")
// repeat the release title and are left out.
#pragma once

#include <QList>
#include <QString>

struct NotesBlock {
    enum class Kind { heading, bullet, paragraph };

    Kind kind;
    QString text;

    bool operator==(const NotesBlock& other) const = default;
};

class ReleaseNotes {
public:
    ReleaseNotes() = default;
    explicit ReleaseNotes(QList<NotesBlock> blocks) : _blocks(std::move(blocks)) {}

    // Reads the notes line by line: "# " to "###### " start a heading, "- ", "* " or "+ " a list
    // item (lines directly below it continue the item), other lines join into paragraphs that end
    // at an empty line, a heading or a list item.
    static ReleaseNotes parse(const QString& markdown);

    const QList<NotesBlock>& blocks() const { return _blocks; }
    bool isEmpty() const { return _blocks.isEmpty(); }

    // A short preview: the first paragraph, and the headings joined with " · ", one per line.
    QString summary() const;

    // One line's inline Markdown reduced to its words: links to their labels, no "**", "__" or
    // "`", no single "*" or "_" around a word or phrase; trimmed.
    static QString inlineText(const QString& text);

private:
    QList<NotesBlock> _blocks;
};
