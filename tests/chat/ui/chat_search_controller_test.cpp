/*
 * Drives ChatSearchController through hand-made ports and checks the states, messages, rows and
 * signals it answers with. SearchRig keeps a promise for each search the controller starts, so a
 * test decides when and in which order the answers arrive. The usual path is setQuery(), then
 * answer() with the index of the recorded search, then reading state, message and rows. The clock
 * port is pinned to one moment, which keeps relative dates such as "Вчера" the same on any day the
 * tests run.
 */
#include "chat/ui/chat_search_controller.h"
#include "chat/ui/fake_clock.h"

#include <gtest/gtest.h>

#include <QPromise>
#include <QSignalSpy>

namespace {

// The packet id is ten times the row id, so hit 2 carries packet 20 and a check on one id does not
// pass by accident with the other.
Message hit(qint64 id, qint64 from, bool outgoing, QString body, QDateTime time) {
    Message row;
    row.id = id;
    row.packetId = id * 10;
    row.fromNum = from;
    row.isOutgoing = outgoing;
    row.body = std::move(body);
    row.rxTime = std::move(time);
    return row;
}

// The ports capture this, so a rig must stay where it was built. The two lists are declared before
// search and so are destroyed after it.
struct SearchRig {
    QList<std::pair<QString, std::shared_ptr<QPromise<QList<Message>>>>> queries;
    QList<qint64> opened;
    std::unique_ptr<ChatSearchController> search;
    const QDateTime now{QDate(2026, 12, 14), QTime(10, 0)};

    SearchRig() {
        ChatSearchController::Ports ports;
        ports.search = [this](const QString&, const QString& query) {
            auto promise = std::make_shared<QPromise<QList<Message>>>();
            // The future is handed out running and without a result, so the controller stays in
            // Searching until answer() finishes the promise.
            promise->start();
            queries.append({query, promise});
            return promise->future();
        };
        ports.open = [this](const QString&, const Message& message) {
            opened.append(message.id);
            return QtFuture::makeReadyFuture();
        };
        ports.node = [](quint32 num) -> std::optional<Node> {
            // Node 5 is the one sender with a name; other numbers come back empty, which makes the
            // controller fall back to the number itself.
            if (num != 5) return std::nullopt;
            Node row;
            row.num = 5;
            row.longName = QStringLiteral("Алиса");
            return row;
        };
        ports.now = [this] { return now; };
        search = std::make_unique<ChatSearchController>(ports);
        search->setChatId(QStringLiteral("маяк"));
    }

    // The index counts searches started, not queries typed. Settling after finish() lets the
    // controller take the result in before the test reads it.
    void answer(int index, QList<Message> rows) {
        queries[index].second->addResult(rows);
        queries[index].second->finish();
        FakeClock::settle();
    }
};

}  // namespace

TEST(ChatSearchController, ShortQueriesAskForMore) {
    SearchRig rig;
    // Length counts after trimming: " б " has three characters but one letter, and two blanks
    // count as nothing.
    for (const QString& query : {QString(), QStringLiteral("а"), QStringLiteral("  "), QStringLiteral(" б ")}) {
        rig.search->setQuery(query);
        EXPECT_EQ(rig.search->state(), ChatSearchController::TooShort) << query.toStdString();
        EXPECT_EQ(rig.search->message(), QStringLiteral("Введите хотя бы 2 символа"));
    }
    EXPECT_TRUE(rig.queries.isEmpty());
    rig.search->setQuery(QStringLiteral("аб"));
    // The second letter starts the search at once, with no typing pause to wait out.
    ASSERT_EQ(rig.queries.size(), 1);
    EXPECT_EQ(rig.search->state(), ChatSearchController::Searching);
}

TEST(ChatSearchController, NothingFoundAndHitsWithTheirSubtitles) {
    SearchRig rig;
    rig.search->setQuery(QStringLiteral("  встреча "));
    ASSERT_EQ(rig.queries.size(), 1);
    EXPECT_EQ(rig.queries[0].first, QStringLiteral("встреча"));
    rig.answer(0, {});
    EXPECT_EQ(rig.search->state(), ChatSearchController::Empty);
    EXPECT_EQ(rig.search->message(), QStringLiteral("Ничего не найдено"));

    rig.search->setQuery(QStringLiteral("встреча завтра"));
    const QDateTime yesterday(QDate(2026, 12, 13), QTime(18, 5));
    // One row for each way of naming the sender: an outgoing message reads "Вы" whatever its
    // number, 5 is found by the node port, and 0x1234abcd is unknown and shown in hex after "!".
    rig.answer(1, {hit(3, 9, true, "встреча завтра", yesterday), hit(2, 5, false, "встреча завтра?", yesterday),
                   hit(1, 0x1234abcd, false, "встреча завтра!", yesterday)});
    EXPECT_EQ(rig.search->state(), ChatSearchController::Hits);
    ASSERT_EQ(rig.search->rowCount(), 3);
    auto subtitle = [&](int row) {
        return rig.search->data(rig.search->index(row), ChatSearchController::SubtitleRole).toString();
    };
    EXPECT_EQ(subtitle(0), QStringLiteral("Вы · Вчера, 18:05"));
    EXPECT_EQ(subtitle(1), QStringLiteral("Алиса · Вчера, 18:05"));
    EXPECT_EQ(subtitle(2), QStringLiteral("!1234abcd · Вчера, 18:05"));

    QSignalSpy opened(rig.search.get(), &ChatSearchController::opened);
    // open() takes a row, not a message id: row 1 holds message 2.
    rig.search->open(1);
    FakeClock::settle();
    EXPECT_EQ(rig.opened, QList<qint64>{2});
    EXPECT_EQ(opened.size(), 1);
}

TEST(ChatSearchController, AnAnswerToAnOlderQueryIsDropped) {
    SearchRig rig;
    rig.search->setQuery(QStringLiteral("вст"));
    rig.search->setQuery(QStringLiteral("встреча"));
    ASSERT_EQ(rig.queries.size(), 2);
    // The newer search is answered first, then the older one with a row. That late row must not
    // replace the empty result of the words now in the field.
    rig.answer(1, {});
    rig.answer(0, {hit(1, 5, false, "вст", QDateTime(QDate(2026, 12, 14), QTime(9, 0)))});
    EXPECT_EQ(rig.search->state(), ChatSearchController::Empty);
    EXPECT_EQ(rig.search->rowCount(), 0);

    // Blanks around the same words start no new search.
    rig.search->setQuery(QStringLiteral("встреча "));
    EXPECT_EQ(rig.queries.size(), 2);
}

TEST(ChatSearchController, NewAnswersReplaceRowsWithoutAReset) {
    SearchRig rig;
    rig.search->setQuery(QStringLiteral("аб"));
    rig.answer(0, {hit(1, 5, false, "аб", QDateTime(QDate(2026, 12, 14), QTime(9, 0)))});
    // The spies start after the first answer, so they count just the change from one row to the
    // other.
    QSignalSpy resets(rig.search.get(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(rig.search.get(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(rig.search.get(), &QAbstractItemModel::rowsInserted);
    rig.search->setQuery(QStringLiteral("абв"));
    rig.answer(1, {hit(2, 5, false, "абв", QDateTime(QDate(2026, 12, 14), QTime(9, 0)))});
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(inserted.size(), 1);
}

// The search's promise goes away without an answer (its database closed meanwhile): the search
// reports the interruption instead of reading a result that never came.
TEST(ChatSearchController, ASearchDroppedWithoutAnAnswerFails) {
    SearchRig rig;
    rig.search->setQuery(QStringLiteral("встреча"));
    ASSERT_EQ(rig.queries.size(), 1);
    // The list holds the last reference, so this destroys the promise unfinished, and QPromise
    // then cancels its future.
    rig.queries[0].second.reset();
    FakeClock::settle();
    EXPECT_EQ(rig.search->state(), ChatSearchController::Failed);
    EXPECT_EQ(rig.search->message(), QStringLiteral("операция прервана"));
    EXPECT_EQ(rig.search->rowCount(), 0);
}
