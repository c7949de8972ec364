// Timings of the chat rules on the largest inputs they meet: the word filter with 100 entries
// over a feed of 500 messages of 10 000 characters (nothing matches, so every pattern scans every
// text), and the search within a chat over its 5000 searchable messages.
#include "chat/chat_search.h"
#include "chat/message_filter.h"

#include <QRandomGenerator>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

// Builds synthetic chats from a small fixed vocabulary and times three operations on them with
// Google Benchmark: filtering a feed, building the filter alone, and searching. Each benchmark
// prepares its input before its loop, so only the operation itself is timed. The vocabulary must
// stay clear of the filter's entries, or the filtering run ends with an error.
const QStringList _vocabulary = {
    QStringLiteral("привет"), QStringLiteral("сеть"),   QStringLiteral("нода"),    QStringLiteral("антенна"),
    QStringLiteral("мост"),   QStringLiteral("восемь"), QStringLiteral("сигнал"),  QStringLiteral("hello"),
    QStringLiteral("mesh"),   QStringLiteral("relay"),  QStringLiteral("battery"), QStringLiteral("12.5"),
    QStringLiteral("ok"),     QStringLiteral("👍"),      QStringLiteral("погода"),  QStringLiteral("ветер"),
};

QString _text(QRandomGenerator& random, int length) {
    QString text;
    // The last pass starts at length - 1 at most and adds up to 9 characters (a 7-letter word and
    // ", "), so 16 spare ones avoid a reallocation.
    text.reserve(length + 16);
    while (text.size() < length) {
        text += _vocabulary.at(int(random.bounded(_vocabulary.size())));
        text += random.bounded(8) == 0 ? QStringLiteral(", ") : QStringLiteral(" ");
    }
    text.truncate(length);
    return text;
}

QList<Message> _feed(int count, int length) {
    // The fixed seed gives the same feed on every run, so timings compare; one generator serves
    // all messages, so their texts differ.
    QRandomGenerator random(20240501);
    QList<Message> feed;
    for (int i = 0; i < count; ++i) {
        Message m;
        m.id = i + 1;
        m.fromNum = 200 + i % 7;
        m.body = _text(random, length);
        feed.append(m);
    }
    return feed;
}

QStringList _entries() {
    QStringList entries;
    // 90 plain words and the 10 expressions below make the 100 entries.
    for (int i = 0; i < 90; ++i) entries.append(QStringLiteral("слово%1").arg(i));
    const char* regexes[] = {"regex:spam\\d+",          "regex:^ping$",      "regex:(free|cheap)\\s+money",
                             "regex:buy\\s+now",        "regex:x{3,}",       "regex:\\bcasino\\b",
                             "regex:[0-9]{16}",         "regex:t\\.me/\\w+", "regex:crypto.*bonus",
                             "regex:(?:win|won)\\s+\\$"};
    for (const char* regex : regexes) entries.append(QString::fromLatin1(regex));
    return entries;
}

void FilterFeed(benchmark::State& state) {
    const QList<Message> feed = _feed(500, 10000);
    const MessageFilter filter(true, _entries());
    for (auto _ : state) {
        const FilteredFeed result = filterFeed(feed, &filter, false, false);
        benchmark::DoNotOptimize(result.messages.size());
        // A hidden message means some entry matched, so the timing would no longer be that of a
        // full scan.
        if (!result.hidden.isEmpty()) state.SkipWithError("a message was hidden");
    }
    state.counters["patterns"] = double(filter.patterns().size());
}
BENCHMARK(FilterFeed)->Unit(benchmark::kMillisecond);

void CompileFilter(benchmark::State& state) {
    const QStringList entries = _entries();
    // The filter is built anew on each pass, from entries made once.
    for (auto _ : state) benchmark::DoNotOptimize(MessageFilter(true, entries).patterns().size());
}
BENCHMARK(CompileFilter)->Unit(benchmark::kMillisecond);

void SearchChat(benchmark::State& state) {
    const QList<Message> messages = _feed(5000, 200);
    // Both words occur in the vocabulary, in lower case, so the query is not foreign to the texts.
    for (auto _ : state) benchmark::DoNotOptimize(ChatSearch::filter(messages, QStringLiteral("Привет мост")).size());
}
BENCHMARK(SearchChat)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
