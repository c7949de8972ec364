// The journal screen's text: rows become paragraphs of one document in their kind's colour, so
// that a selection runs across lines; appended, dropped and filtered lines keep it in step with
// the rows, a selection held meanwhile keeps its text, and copying gives plain lines.
#include "connection/ui/journal_document.h"
#include "connection/ui/journal_model.h"
#include "core/radio/journal.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

QStringList paragraphs(const QTextDocument& document) {
    if (document.isEmpty()) return {};
    return document.toPlainText().split(QChar::ParagraphSeparator).join('\n').split('\n');
}

QStringList rows(const JournalModel& model) {
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts.append(model.data(model.index(row), JournalModel::TextRole).toString());
    return texts;
}

QColor colourOfBlock(const QTextDocument& document, int block) {
    const QTextBlock b = document.findBlockByNumber(block);
    return b.begin().fragment().charFormat().foreground().color();
}

class JournalDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        text.setModel(&model);
        text.setTextDocument(&document);
        text.setAppColor(QColor("#006a60"));
        text.setRadioColor(QColor("#3f4946"));
        text.setNodeColor(QColor("#171d1b"));
        text.setErrorColor(QColor("#ba1a1a"));
    }

    Journal journal;
    JournalModel model{journal};
    QTextDocument document;
    JournalDocument text;
};

}  // namespace

TEST_F(JournalDocumentTest, RowsBecomeParagraphsInTheirKindsColour) {
    EXPECT_TRUE(document.isEmpty());
    EXPECT_EQ(text.lineCount(), 0);
    journal.add(JournalKind::app, QStringLiteral("Запуск приложения"));
    journal.add(JournalKind::radio, QStringLiteral("← myInfo"));
    journal.add(JournalKind::node, QStringLiteral("INFO | boot"));
    journal.add(JournalKind::error, QStringLiteral("Ошибка подключения: отказ"));
    EXPECT_EQ(paragraphs(document), rows(model));
    EXPECT_EQ(text.lineCount(), 4);
    EXPECT_EQ(document.blockCount(), 4);
    EXPECT_EQ(colourOfBlock(document, 0), QColor("#006a60"));
    EXPECT_EQ(colourOfBlock(document, 1), QColor("#3f4946"));
    EXPECT_EQ(colourOfBlock(document, 2), QColor("#171d1b"));
    EXPECT_EQ(colourOfBlock(document, 3), QColor("#ba1a1a"));

    // A new theme recolours every line.
    text.setErrorColor(QColor("#ffb4ab"));
    EXPECT_EQ(colourOfBlock(document, 3), QColor("#ffb4ab"));
    EXPECT_EQ(paragraphs(document), rows(model));

    // Markup in a line stays its characters.
    journal.add(JournalKind::node, QStringLiteral("<b>x</b> &amp;"));
    EXPECT_EQ(paragraphs(document).last(), rows(model).last());
    EXPECT_TRUE(document.toPlainText().endsWith(QStringLiteral("<b>x</b> &amp;")));
}

TEST_F(JournalDocumentTest, FilterDroppedLinesAndClearKeepItInStepWithTheRows) {
    for (int i = 0; i < Journal::maxLines + 5; ++i)
        journal.add(i % 3 ? JournalKind::radio : JournalKind::node, QStringLiteral("line %1").arg(i));
    EXPECT_EQ(text.lineCount(), Journal::maxLines);
    EXPECT_EQ(paragraphs(document), rows(model));

    model.setNodeOnly(true);
    EXPECT_EQ(paragraphs(document), rows(model));
    journal.add(JournalKind::node, QStringLiteral("only node"));
    journal.add(JournalKind::radio, QStringLiteral("hidden"));
    EXPECT_EQ(paragraphs(document), rows(model));
    EXPECT_EQ(text.lineCount(), model.rowCount());

    model.setNodeOnly(false);
    EXPECT_EQ(paragraphs(document), rows(model));

    model.clear();
    EXPECT_TRUE(document.isEmpty());
    EXPECT_EQ(text.lineCount(), 0);
    journal.add(JournalKind::app, QStringLiteral("after"));
    EXPECT_EQ(paragraphs(document), rows(model));
}

TEST_F(JournalDocumentTest, ASelectionAcrossLinesCopiesAsPlainLinesAndSurvivesDroppedLines) {
    for (int i = 0; i < Journal::maxLines; ++i) journal.add(JournalKind::radio, QStringLiteral("line %1").arg(i));
    // From the middle of line 10 to the middle of line 12.
    const QTextBlock from = document.findBlockByNumber(10);
    const QTextBlock to = document.findBlockByNumber(12);
    QTextCursor selection(&document);
    selection.setPosition(from.position() + from.length() - 3);
    selection.setPosition(to.position() + 8, QTextCursor::KeepAnchor);
    const QString expected = rows(model)[10].right(2) + '\n' + rows(model)[11] + '\n' + rows(model)[12].left(8);
    EXPECT_EQ(text.plainText(selection.anchor(), selection.position()), expected);
    EXPECT_EQ(text.plainText(selection.position(), selection.anchor()), expected) << "either order";

    // The oldest lines go as new ones come: the selection moves with its text.
    journal.add(JournalKind::radio, QStringLiteral("newest"));
    journal.add(JournalKind::radio, QStringLiteral("newest too"));
    EXPECT_EQ(text.plainText(selection.anchor(), selection.position()), expected);
    EXPECT_EQ(paragraphs(document), rows(model));

    // Ranges out of the text are held to it; an empty range gives nothing.
    EXPECT_EQ(text.plainText(-5, 4), rows(model)[0].left(4));
    EXPECT_EQ(text.plainText(7, 7), QString());
    EXPECT_EQ(text.plainText(0, 1 << 30), rows(model).join('\n'));
}

// Emoji of a line are written in the colour emoji font, each sequence (joiners, selectors and
// skin tones included) as one run; the text around them keeps the journal's own font. Without
// an emoji font the line is one run.
TEST_F(JournalDocumentTest, EmojiTakeTheColourEmojiFont) {
    text.setEmojiFamily(QStringLiteral("Noto Color Emoji"));
    journal.add(JournalKind::node,
                QString::fromUtf8("INFO | ⚠️ заряд 5% 👍🏽 ок 👨‍👩‍👧 ©"));
    const QTextBlock block = document.findBlockByNumber(0);
    QStringList emoji;
    QStringList plain;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const bool inEmojiFont =
            fragment.charFormat().fontFamilies().toStringList() == QStringList{QStringLiteral("Noto Color Emoji")};
        (inEmojiFont ? emoji : plain).append(fragment.text());
        EXPECT_EQ(fragment.charFormat().foreground().color(), QColor("#171d1b"));
    }
    EXPECT_EQ(emoji, QStringList({QString::fromUtf8("⚠️"), QString::fromUtf8("👍🏽"),
                                  QString::fromUtf8("👨‍👩‍👧")}));
    // The first run starts with the line's time.
    ASSERT_EQ(plain.size(), 4);
    EXPECT_TRUE(plain.first().endsWith(QStringLiteral("INFO | "))) << plain.first().toStdString();
    EXPECT_EQ(plain.mid(1),
              QStringList({QString::fromUtf8(" заряд 5% "), QString::fromUtf8(" ок "), QString::fromUtf8(" ©")}));
    EXPECT_EQ(paragraphs(document), rows(model));

    text.setEmojiFamily(QString());
    int fragments = 0;
    for (auto it = document.findBlockByNumber(0).begin(); !it.atEnd(); ++it) ++fragments;
    EXPECT_EQ(fragments, 1);
}
