/*
 * Feeds NodeLogLines text in chunks and checks the lines each call returns. A break ends a line,
 * an unfinished tail is kept for the next call, and escape sequences, carriage returns and blank
 * lines are left out. Every case has its own object, because the kept tail would leak into the
 * next one.
 */
#include "core/radio/node_log_lines.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Step {
    QString chunk;
    QStringList lines;
};

struct LogCase {
    const char* name;
    std::vector<Step> steps;
};

TEST(NodeLogLines, AssemblesChunksIntoCleanLines) {
    const QString esc = QStringLiteral("\x1B");
    const std::vector<LogCase> cases = {
        {"partial line joins the next chunk", {{"a\nb", {"a"}}, {"c\n", {"bc"}}}},
        {"colour sequences and carriage return removed", {{esc + "[32mINFO  | ok" + esc + "[0m\r\n", {"INFO  | ok"}}}},
        {"empty and blank lines dropped", {{"\n\n  \r\nx\n", {"x"}}}},
        {"several lines in one chunk", {{"one\ntwo\nthree", {"one", "two"}}, {"\n", {"three"}}}},
        {"cursor sequence with parameters", {{esc + "[2;5H" + esc + "[Kline\n", {"line"}}}},
        {"no break stays partial", {{"waiting", {}}, {" more", {}}, {"\n", {"waiting more"}}}},
    };
    for (const auto& c : cases) {
        NodeLogLines log;
        for (const auto& step : c.steps) {
            EXPECT_EQ(log.add(step.chunk), step.lines) << c.name << " chunk " << step.chunk.toStdString();
        }
    }
}

TEST(NodeLogLines, LongTextWithoutBreakComesOutAtOnce) {
    NodeLogLines log;
    const QString longText(2500, QLatin1Char('x'));
    EXPECT_EQ(log.add(longText), QStringList{longText});
    // Nothing of it is left over for the next line.
    EXPECT_EQ(log.add("y\n"), QStringList{"y"});
}

TEST(NodeLogLines, LimitIsCountedOverTheAccumulatedText) {
    NodeLogLines log;
    EXPECT_TRUE(log.add(QString(2000, QLatin1Char('a'))).isEmpty());  // exactly 2000 waits
    // The added character brings the kept text to 2001, past the limit, so it comes out although
    // no break has arrived. The size shows that both chunks are in the line.
    const QStringList lines = log.add("b");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].size(), 2001);
}

}  // namespace
