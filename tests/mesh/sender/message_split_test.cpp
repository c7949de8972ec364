/*
 * Checks how a text is cut into numbered parts of at most 200 bytes and which texts count as a
 * test ping. The splitter cases build their input from short repeated pieces and, apart from the
 * short texts that are compared directly, pass the result through `checkedChunks`, which tests
 * size and numbering and hands back the bare chunks. The expected chunks follow from the space the
 * prefix leaves: "[1/2] " takes 6 bytes, so 194 remain for text. The ping cases use none of these
 * helpers.
 */
#include "mesh/message_split.h"
#include "mesh/message_bytes.h"
#include "mesh/ping_guard.h"
#include "store/tables/qt_print.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// `count` words "a" separated by blanks.
QString letters(int count) {
    // n words take 2n - 1 bytes, as `join` adds no blank after the last one: 97 words are 193
    // bytes.
    QStringList words;
    for (int i = 0; i < count; ++i) words.append(QStringLiteral("a"));
    return words.join(QLatin1Char(' '));
}

QString repeated(const QString& piece, int count) { return piece.repeated(count); }

// Every part within the limit, numbered "[k/n] " from 1 when there are several, never cut inside
// a surrogate pair; the chunks are returned without their prefixes.
QStringList checkedChunks(const QStringList& parts) {
    QStringList chunks;
    for (qsizetype k = 0; k < parts.size(); ++k) {
        const QString& part = parts.at(k);
        // The limit holds for the whole part, prefix included, and counts bytes, while `size()`
        // would count UTF-16 units.
        EXPECT_LE(messageBytes(part), maxMessageBytes) << "part " << k + 1;
        EXPECT_TRUE(part.isValidUtf16()) << "part " << k + 1;
        if (parts.size() == 1) {
            chunks.append(part);
            continue;
        }
        const QString prefix = QStringLiteral("[%1/%2] ").arg(k + 1).arg(parts.size());
        EXPECT_TRUE(part.startsWith(prefix)) << part.toStdString();
        // The expectations above do not end the function, so after a wrong prefix the same number
        // of units is still cut off and the caller's comparisons run too.
        chunks.append(part.mid(prefix.size()));
    }
    return chunks;
}

}  // namespace

TEST(MessageSplit, ShortTextsAreOnePartWithoutPrefix) {
    struct Case {
        const char* name;
        QString text;
        QStringList parts;
    };
    const QString exactly200 = repeated(QStringLiteral("abcd "), 39) + QStringLiteral("abcde");
    ASSERT_EQ(messageBytes(exactly200), 200);
    // Two bytes each in UTF-8, so 100 letters already fill the 200 bytes.
    const QString cyrillic100 = repeated(QStringLiteral("ж"), 100);
    const Case cases[] = {
        {"empty", QString(), {}},
        {"blanks only", QStringLiteral("  \n\t  "), {}},
        {"trimmed", QStringLiteral("  hi  "), {QStringLiteral("hi")}},
        {"inner whitespace stays", QStringLiteral("\n a  b\nc \n"), {QStringLiteral("a  b\nc")}},
        {"exactly 200 bytes", exactly200, {exactly200}},
        {"200 bytes after trimming", QStringLiteral("   ") + exactly200 + QStringLiteral("\n"), {exactly200}},
        {"100 Cyrillic letters", cyrillic100, {cyrillic100}},
    };
    for (const Case& c : cases) EXPECT_EQ(MessageSplit::split(c.text), c.parts) << c.name;
}

TEST(MessageSplit, JustOverTheLimitGivesTwoNumberedParts) {
    const QString text = repeated(QStringLiteral("abcd "), 40) + QStringLiteral("z");  // 201 bytes
    ASSERT_EQ(messageBytes(text), 201);
    const QStringList parts = MessageSplit::split(text);
    ASSERT_EQ(parts.size(), 2);
    const QStringList chunks = checkedChunks(parts);
    // 38 words of 5 bytes and the bare 39th fit 194 bytes; the 40th would not.
    EXPECT_EQ(chunks.at(0), repeated(QStringLiteral("abcd "), 38) + QStringLiteral("abcd"));
    EXPECT_EQ(chunks.at(1), QStringLiteral("abcd z"));
}

// The prefix length depends on the part count, which is known only after wrapping, so a count that
// gains a digit forces another pass with a smaller budget. 874 words give ten chunks at 194 bytes,
// but "[10/10] " takes 8 bytes, so they are wrapped again at 192. 9505 words give 100 chunks at
// 192; at 190 a chunk holds 95 words, 100 chunks hold 9500, and the last 5 words need part 101.
TEST(MessageSplit, TheBudgetShrinksWithTheDigitsOfThePartCount) {
    // Words "a" and a blank: a chunk takes 97 words at a budget of 194 bytes, 96 at 192 and 95
    // at 190.
    struct Case {
        const char* name;
        int words;
        int parts;
        int wordsPerChunk;
    };
    const Case cases[] = {
        {"nine chunks at 194 keep one digit", 97 * 9, 9, 97},
        {"ten chunks at 194 are wrapped again at 192", 97 * 9 + 1, 10, 96},
        {"99 chunks at 192 keep two digits", 96 * 99, 99, 96},
        {"100 chunks at 192 are wrapped again at 190", 96 * 99 + 1, 101, 95},
    };
    for (const Case& c : cases) {
        const QStringList parts = MessageSplit::split(letters(c.words));
        ASSERT_EQ(parts.size(), c.parts) << c.name;
        const QStringList chunks = checkedChunks(parts);
        // The budget is the same for every part and follows the widest prefix. With ten parts
        // "[1/10] " is only 7 bytes and 97 words (193 bytes) would still fit behind it, yet the
        // first chunk stops at 96.
        EXPECT_EQ(chunks.first(), letters(c.wordsPerChunk)) << c.name;
        EXPECT_TRUE(parts.first().startsWith(QStringLiteral("[1/%1] ").arg(c.parts))) << c.name;
        // A cut replaces exactly one blank, so joining with blanks must give the input back with
        // no word lost or doubled.
        EXPECT_EQ(chunks.join(QLatin1Char(' ')), letters(c.words)) << c.name;
    }
}

TEST(MessageSplit, LongWordsAreCutBetweenCodePoints) {
    struct Case {
        const char* name;
        QString text;
        QList<int> chunkLengths;  // in UTF-16 units
    };
    const QString emoji = QStringLiteral("😀");  // 4 bytes, a surrogate pair
    // At 194 bytes a chunk takes 194 ASCII letters or 97 Cyrillic ones, but only 48 emoji: 192
    // bytes, 96 units. A 49th would need 196, and the 2 spare bytes stay unused because a pair is
    // not cut.
    const Case cases[] = {
        {"500 ASCII letters", repeated(QStringLiteral("x"), 500), {194, 194, 112}},
        {"250 Cyrillic letters", repeated(QStringLiteral("ж"), 250), {97, 97, 56}},
        {"125 emoji", repeated(emoji, 125), {96, 96, 58}},
        // The pairs fall one unit later: 1 + 48 × 4 = 193 bytes, and one more would be 197.
        {"a letter before 124 emoji", QStringLiteral("a") + repeated(emoji, 124), {97, 96, 56}},
        {"a short word first is closed on its own",
         QStringLiteral("hi ") + repeated(QStringLiteral("x"), 400),
         {2, 194, 194, 12}},
    };
    for (const Case& c : cases) {
        const QStringList chunks = checkedChunks(MessageSplit::split(c.text));
        QList<int> lengths;
        for (const QString& chunk : chunks) lengths.append(int(chunk.size()));
        EXPECT_EQ(lengths, c.chunkLengths) << c.name;
        // Chunks of one cut word join without a separator. The blank after "hi" vanishes at its
        // cut, so it is removed from the text but not looked for in the chunks; the copy is needed
        // because `remove` changes the string in place.
        EXPECT_EQ(chunks.join(QString()).remove(QStringLiteral("hi")), QString(c.text).remove(QStringLiteral("hi ")))
            << c.name;
    }
}

// Only the cut word's full pieces stand alone. Its last 106 letters leave room in the chunk, and "
// yy zz" brings that to 112 bytes.
TEST(MessageSplit, AfterACutWordTheNextWordsFollowInTheSameChunk) {
    const QString text = repeated(QStringLiteral("x"), 300) + QStringLiteral(" yy zz");
    const QStringList chunks = checkedChunks(MessageSplit::split(text));
    ASSERT_EQ(chunks.size(), 2);
    EXPECT_EQ(chunks.at(0), repeated(QStringLiteral("x"), 194));
    EXPECT_EQ(chunks.at(1), repeated(QStringLiteral("x"), 106) + QStringLiteral(" yy zz"));
}

TEST(MessageSplit, LineBreaksStayInsideAPartAndVanishAtACut) {
    // The first chunk ends after 97 words; the line break after the 97th is the cut.
    const QString first = letters(48) + QStringLiteral("\n") + letters(49);
    // `first` is 193 bytes, and "\n\nb" would make it 196, over the 194 allowed. The cut therefore
    // falls on both line breaks and drops them, while the one between "b" and "c" is kept.
    const QString text = first + QStringLiteral("\n\nb\nc d e f");
    const QStringList chunks = checkedChunks(MessageSplit::split(text));
    ASSERT_EQ(chunks.size(), 2);
    EXPECT_EQ(chunks.at(0), first);
    EXPECT_EQ(chunks.at(1), QStringLiteral("b\nc d e f"));
}

TEST(MessageSplit, AByteTestCountsTheBlanksBeforeAWordButNotAfterIt) {
    // 193 bytes of words and a blank leave room for one more byte: a one-letter word fits
    // (its own trailing blank is not counted), a two-letter word does not.
    const QString head = repeated(QStringLiteral("x"), 192) + QStringLiteral(" ");
    // 193 + 1 bytes is exactly 194. Counting the three blanks after "y" as well would push it out.
    const QStringList fits = checkedChunks(MessageSplit::split(head + QStringLiteral("y   ") + letters(10)));
    EXPECT_EQ(fits.at(0), head + QStringLiteral("y"));
    // 193 + 2 bytes is 195, so "yy" opens the next chunk and the blank before it is dropped at the
    // cut.
    const QStringList moves = checkedChunks(MessageSplit::split(head + QStringLiteral("yy ") + letters(10)));
    EXPECT_EQ(moves.at(0), repeated(QStringLiteral("x"), 192));
    EXPECT_TRUE(moves.at(1).startsWith(QStringLiteral("yy a")));
}

// Case, blanks, punctuation and digits around or inside a test word do not matter, but further
// letters do: "t e s t" passes, "testing" does not. `shouldAsk` follows `isPing` when its flag is
// true and stays false otherwise, even for a test word.
TEST(PingGuard, RecognisesTestWordsOnly) {
    struct Case {
        QString text;
        bool ping;
    };
    const Case cases[] = {
        {QStringLiteral("Ping!"), true},
        {QStringLiteral("ping"), true},
        {QStringLiteral("ТЕСТ"), true},
        {QStringLiteral("t e s t"), true},
        {QStringLiteral("пинг123"), true},
        {QStringLiteral("  Test?? "), true},
        {QStringLiteral("ping pong"), false},
        {QStringLiteral("testing"), false},
        {QStringLiteral("пинги"), false},
        {QStringLiteral("🔥"), false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PingGuard::isPing(c.text), c.ping) << c.text.toStdString();
        EXPECT_EQ(PingGuard::shouldAsk(c.text, true), c.ping) << c.text.toStdString();
        EXPECT_FALSE(PingGuard::shouldAsk(c.text, false)) << c.text.toStdString();
    }
}
