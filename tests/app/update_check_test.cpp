// The release query against a local HTTP server on 127.0.0.1 and the release notes.
#include "app/github_release_source.h"
#include "app/release_notes.h"
#include "app/update_check_error.h"
#include "settings/release_source.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <optional>

namespace {

using Kind = NotesBlock::Kind;

// Lines ending in CRLF parse like plain ones, and neighbouring text lines are joined with one
// blank into a paragraph. The opening heading carries the program's name and version and yields no
// block, while the later heading is kept.
TEST(ReleaseNotes, SampleNotes) {
    const ReleaseNotes notes =
        ReleaseNotes::parse(QStringLiteral("## Tarvolt Mesh 1.5.0\r\n"
                                           "Эта версия ускоряет загрузку\r\n"
                                           "и чинит карту.\r\n"
                                           "\r\n"
                                           "- Быстрее список нод\r\n"
                                           "- Новые **иконки**\r\n"
                                           "\r\n"
                                           "### Исправления\r\n"));
    EXPECT_EQ(notes.blocks(),
              (QList<NotesBlock>{{Kind::paragraph, QStringLiteral("Эта версия ускоряет загрузку и чинит карту.")},
                                 {Kind::bullet, QStringLiteral("Быстрее список нод")},
                                 {Kind::bullet, QStringLiteral("Новые иконки")},
                                 {Kind::heading, QStringLiteral("Исправления")}}));
    // The summary leaves list items out: the paragraph stands on a line of its own and the heading
    // follows it.
    EXPECT_EQ(notes.summary(), QStringLiteral("Эта версия ускоряет загрузку и чинит карту.\nИсправления"));
}

// Each case pins one boundary of the block parser. For example, seven number signs are one too
// many for a heading, so that line stays paragraph text with its marks, and a dash with no blank
// after it does not open a list item.
TEST(ReleaseNotes, Blocks) {
    struct Case {
        QString markdown;
        QList<NotesBlock> blocks;
    } const cases[] = {
        // A line directly under a list item (indented or not) continues the item.
        {QStringLiteral("* первый пункт\n    продолжение\n+ второй"),
         {{Kind::bullet, QStringLiteral("первый пункт продолжение")}, {Kind::bullet, QStringLiteral("второй")}}},
        // Headings end paragraphs; a product heading further down is dropped too; word boundary.
        {QStringLiteral("текст\n# tarvolt mesh — итоги\n# Tarvolt Meshes\n####### семь"),
         {{Kind::paragraph, QStringLiteral("текст")},
          {Kind::heading, QStringLiteral("Tarvolt Meshes")},
          {Kind::paragraph, QStringLiteral("####### семь")}}},
        // Numbered lines are paragraph text.
        {QStringLiteral("1. раз\n2. два"), {{Kind::paragraph, QStringLiteral("1. раз 2. два")}}},
        {QStringLiteral("\n  \n\t\n"), {}},
        {QString(), {}},
        {QStringLiteral("-не пункт"), {{Kind::paragraph, QStringLiteral("-не пункт")}}},
        // Marks with nothing between them leave no empty block and no stray blank.
        {QStringLiteral("- **\n# __\n`` ``"), {}},
        {QStringLiteral("- **\nпродолжение"), {{Kind::bullet, QStringLiteral("продолжение")}}},
        {QStringLiteral("**\nабзац\n``"), {{Kind::paragraph, QStringLiteral("абзац")}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReleaseNotes::parse(c.markdown).blocks(), c.blocks) << c.markdown.toStdString();
    EXPECT_TRUE(ReleaseNotes::parse(QStringLiteral("\n\n   \n")).isEmpty());
    // Neighbouring headings share one line, parted by a middle dot, and the list item before them
    // adds nothing. Notes made only of list items therefore give an empty summary, as the next
    // check shows.
    EXPECT_EQ(ReleaseNotes::parse(QStringLiteral("- a\n# H1\n# H2")).summary(), QStringLiteral("H1 · H2"));
    EXPECT_EQ(ReleaseNotes::parse(QStringLiteral("- a")).summary(), QString());
}

// Marks count only at the edges of words: underscores within snake_case_name and the stars in
// 2*3*4 stay as typed. A link shrinks to its label, even when its address is empty, and outer
// blanks are trimmed.
TEST(ReleaseNotes, InlineMarks) {
    struct Case {
        const char* text;
        const char* words;
    } const cases[] = {
        {"**Жирный** текст, `код` и [ссылка](https://example.org/x)", "Жирный текст, код и ссылка"},
        {"__тоже жирный__", "тоже жирный"},
        {"snake_case_name stays", "snake_case_name stays"},
        {"_italic_, then *more words* here", "italic, then more words here"},
        {"*a*", "a"},
        {"2*3*4 stays", "2*3*4 stays"},
        {"[метка]() пустая", "метка пустая"},
        {"  пробелы  ", "пробелы"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReleaseNotes::inlineText(QString::fromUtf8(c.text)), QString::fromUtf8(c.words)) << c.text;
}

// The GitHub API on 127.0.0.1: answers the release resource with what the test sets, or holds
// the answer back.
class ReleaseServer {
public:
    // With stall set, status and body are not used, because the handler returns before it writes.
    struct Answer {
        int status = 200;
        QByteArray body;
        bool stall = false;
    };

    // The handler captures this, so the object has to stay where it was built. It reads the answer
    // anew for each request, which lets a test change the answer between two fetches.
    ReleaseServer() {
        _server.route(QStringLiteral("/repos/bornevalk/Tarvolt-Mesh-Client/releases/latest"),
                      [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                          // Counted and recorded before the stall check, so a request that is held
                          // back still shows up in the counter.
                          ++requests;
                          accept = request.value("Accept");
                          userAgent = request.value("User-Agent");
                          if (answer.stall) {
                              // The reply can only be written through the responder, so keeping it
                              // here unwritten leaves the client waiting until its own time limit
                              // ends the request.
                              _held.push_back(std::move(responder));
                              return;
                          }
                          responder.write(answer.body, "application/json",
                                          static_cast<QHttpServerResponder::StatusCode>(answer.status));
                      });
        // No port is given, so the system picks a free one and test runs side by side don't
        // collide.
        _port = _server.listen(QHostAddress::LocalHost);
    }

    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(_port)); }

    Answer answer;
    int requests = 0;
    QByteArray accept;
    QByteArray userAgent;

private:
    QHttpServer _server;
    quint16 _port = 0;
    // Declared after the server, so the held responders are destroyed before it.
    std::deque<QHttpServerResponder> _held;
};

// The arguments are raw JSON values, not text: a string must bring its own quotes. That is how the
// cases below can put 2, 7, [] or null in a field. The doubled backslash in the default body
// reaches the parser as a JSON escape and becomes a line break there.
QByteArray releaseJson(
    const QByteArray& tag,
    const QByteArray& page = "\"https://github.com/bornevalk/Tarvolt-Mesh-Client/releases/tag/v2.0.0\"",
    const QByteArray& body = "\"## Итоги\\n- пункт\"") {
    return "{\"tag_name\": " + tag + ", \"name\": \"Релиз\", \"html_url\": " + page + ", \"body\": " + body + "}";
}

// GoogleTest builds a new fixture for each test, so every test starts with its own server, a
// request count of 0 and the default answer.
class FetchLatestReleaseTest : public ::testing::Test {
protected:
    GitHubReleaseSource source(std::chrono::milliseconds limit = GitHubReleaseSource::defaultTimeLimit) {
        GitHubReleaseSource::Options options;
        options.apiBase = server.base();
        options.releasesPage = QUrl(QStringLiteral("https://github.com/bornevalk/Tarvolt-Mesh-Client/releases"));
        options.timeLimit = limit;
        options.userAgent = "Tarvolt-Mesh/0.1.10";
        return GitHubReleaseSource(options);
    }

    // The outcome of one fetch: the release, or the failure's text.
    struct Outcome {
        // Both members empty is a valid outcome: the fetch succeeded and there is no release to
        // offer.
        std::optional<AppRelease> release;
        std::optional<QString> error;
    };
    // The source is usually a temporary of the caller. It lives until the calling expression ends,
    // so it is still there for the whole wait.
    Outcome fetch(GitHubReleaseSource&& from) {
        QFuture<std::optional<AppRelease>> future = from.fetchLatestRelease();
        // The local server answers from this thread's event loop, so the wait has to keep events
        // running; blocking on the future instead would keep the request from being served. The 20
        // seconds only bound a hanging test and are separate from the source's own limit.
        EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 20000));
        try {
            // Rethrows the exception stored in the future, which turns a failed fetch into the
            // error text below. An exception of another type is not caught here and fails the
            // test.
            future.waitForFinished();
            return {future.result(), std::nullopt};
        } catch (const UpdateCheckError& e) {
            return {std::nullopt, e.message()};
        }
    }
    Outcome fetch() { return fetch(source()); }

    ReleaseServer server;
};

TEST_F(FetchLatestReleaseTest, ReadsTheRelease) {
    server.answer.body = releaseJson("\"v2.0.0\"");
    const Outcome outcome = fetch();
    ASSERT_FALSE(outcome.error) << outcome.error->toStdString();
    ASSERT_TRUE(outcome.release);
    // The leading v of the tag is not part of the version.
    EXPECT_EQ(outcome.release->version, QStringLiteral("2.0.0"));
    EXPECT_EQ(outcome.release->pageUrl,
              QUrl(QStringLiteral("https://github.com/bornevalk/Tarvolt-Mesh-Client/releases/tag/v2.0.0")));
    EXPECT_EQ(outcome.release->notes, QStringLiteral("## Итоги\n- пункт"));
    EXPECT_EQ(server.accept, QByteArray("application/vnd.github+json"));
    EXPECT_EQ(server.userAgent, QByteArray("Tarvolt-Mesh/0.1.10"));
}

// Separates "nothing to offer" from "failed". A 404, a missing tag or a tag that is no version
// gives no release: vv2.0.0 still starts with a v once one is taken off. Other error statuses,
// unreadable JSON, a field of the wrong type and a missing page are failures, while a null body is
// accepted.
TEST_F(FetchLatestReleaseTest, AnswersByStatusAndBody) {
    enum class Result { none, release, failure };
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        Result result;
        QString error;  // the failure's text, when it is fixed
    } const cases[] = {
        {"no release yet", 404, "{\"message\": \"Not Found\"}", Result::none, {}},
        {"server error", 500, "oops", Result::failure, QStringLiteral("GitHub ответил 500")},
        {"rate limit", 403, "{}", Result::failure, QStringLiteral("GitHub ответил 403")},
        {"not JSON", 200, "<html>", Result::failure, {}},
        {"an array", 200, "[]", Result::failure, {}},
        {"not UTF-8", 200, "{\"tag_name\": \"1.0.0\xff\"}", Result::failure, {}},
        {"two v", 200, releaseJson("\"vv2.0.0\""), Result::none, {}},
        {"no tag", 200, "{\"html_url\": \"https://github.com/x\"}", Result::none, {}},
        {"tag not text", 200, releaseJson("2"), Result::failure, {}},
        {"name not text",
         200,
         "{\"tag_name\": \"1.0.0\", \"name\": 1, \"html_url\": \"https://github.com/a\"}",
         Result::failure,
         {}},
        {"no page", 200, "{\"tag_name\": \"1.0.0\"}", Result::failure, {}},
        {"page not text", 200, releaseJson("\"1.0.0\"", "7"), Result::failure, {}},
        {"body not text", 200, releaseJson("\"1.0.0\"", "\"https://github.com/a\"", "[]"), Result::failure, {}},
        {"null body", 200, releaseJson("\"1.0.0\"", "\"https://github.com/a\"", "null"), Result::release, {}},
    };
    for (const Case& c : cases) {
        // Replaces the whole answer, so nothing of the previous case is left in it.
        server.answer = {c.status, c.body, false};
        const Outcome outcome = fetch();
        // The error is looked at first, since a failed outcome has no release either and would
        // otherwise pass for none.
        const Result result = outcome.error ? Result::failure : outcome.release ? Result::release : Result::none;
        EXPECT_EQ(result, c.result) << c.name << ": " << outcome.error.value_or(QString()).toStdString();
        // The text is compared only where the case fixes it; for the other failures it is enough
        // that it isn't empty.
        if (!c.error.isEmpty() && outcome.error) {
            EXPECT_EQ(*outcome.error, c.error) << c.name;
        }
        if (outcome.error) {
            EXPECT_FALSE(outcome.error->isEmpty()) << c.name;
        }
    }
}

// An unacceptable page does not cost the user the release: it is still reported, with the list of
// releases as its page. The host has to match as a whole, in either letter case, so the right name
// as a mere beginning of the host or within the path is refused, as are other schemes and an
// address with a user name.
TEST_F(FetchLatestReleaseTest, OpensReleasePagesOnlyOverHttpsOnTheReleaseHost) {
    const QUrl list(QStringLiteral("https://github.com/bornevalk/Tarvolt-Mesh-Client/releases"));
    struct Case {
        const char* page;
        QUrl kept;
    } const cases[] = {
        {"https://GitHub.com/bornevalk/Tarvolt-Mesh-Client/releases/tag/v3.0.0",
         QUrl(QStringLiteral("https://GitHub.com/bornevalk/Tarvolt-Mesh-Client/releases/tag/v3.0.0"))},
        {"http://github.com/bornevalk/Tarvolt-Mesh-Client/releases/tag/v3.0.0", list},
        {"https://github.com.evil.example/x", list},
        {"https://evil.example/github.com", list},
        {"javascript:alert(1)", list},
        {"file:///etc/passwd", list},
        {"https://user@github.com/x", list},
    };
    for (const Case& c : cases) {
        server.answer.body = releaseJson("\"3.0.0\"", "\"" + QByteArray(c.page) + "\"");
        const Outcome outcome = fetch();
        ASSERT_TRUE(outcome.release) << c.page;
        EXPECT_EQ(outcome.release->pageUrl, c.kept) << c.page;
    }
}

// The limit of 200 ms is told as 1 second, so the message never speaks of 0 seconds here. The
// count of 1 shows that the request was not repeated after the cut.
TEST_F(FetchLatestReleaseTest, AStalledAnswerIsCutAtTheLimit) {
    server.answer.stall = true;
    const Outcome outcome = fetch(source(std::chrono::milliseconds(200)));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(*outcome.error, QStringLiteral("GitHub не ответил за 1 с"));
    EXPECT_EQ(server.requests, 1);
}

TEST_F(FetchLatestReleaseTest, NoServerIsAFailure) {
    GitHubReleaseSource::Options options;
    // Relies on nothing listening on port 1 of this machine, so the connection fails without the
    // fixture's server taking part.
    options.apiBase = QUrl(QStringLiteral("http://127.0.0.1:1/"));
    options.releasesPage = QUrl(QStringLiteral("https://github.com/x"));
    const Outcome outcome = fetch(GitHubReleaseSource(options));
    ASSERT_TRUE(outcome.error);
    // Only the beginning is fixed; the reason after the colon is left open.
    EXPECT_TRUE(outcome.error->startsWith(QStringLiteral("Нет связи с GitHub: ")));
}

// Versions compare number by number: 1.10.0 is newer than 1.9.9 because 10 is greater than 9,
// although as text it would sort first. An equal or newer installed version gets no offer, and
// neither does one that is not a version, such as dev.
TEST_F(FetchLatestReleaseTest, CheckForUpdateAnswersOnlyANewerRelease) {
    server.answer.body = releaseJson("\"v1.10.0\"");
    struct Case {
        const char* installed;
        bool offered;
    } const cases[] = {{"1.9.9", true}, {"1.10.0", false}, {"1.10.1+5", false}, {"dev", false}};
    for (const Case& c : cases) {
        // A named source, unlike the temporaries above, because it must stay alive until the
        // future has finished.
        GitHubReleaseSource from = source();
        QFuture<std::optional<AppRelease>> future = checkForUpdate(from, QString::fromUtf8(c.installed));
        ASSERT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 20000));
        EXPECT_EQ(future.result().has_value(), c.offered) << c.installed;
    }
    // Only the status changes; the body still names a release newer than 1.0.0. The failure has to
    // reach the caller as an exception and not as an empty answer, which would read as up to date.
    server.answer.status = 500;
    GitHubReleaseSource from = source();
    QFuture<std::optional<AppRelease>> failing = checkForUpdate(from, QStringLiteral("1.0.0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return failing.isFinished(); }, 20000));
    EXPECT_THROW(failing.waitForFinished(), UpdateCheckError);
}

// Looks at the defaults of a source built without options; no request is sent.
TEST(GitHubReleaseSource, ConfiguredAddresses) {
    const GitHubReleaseSource source;
    EXPECT_EQ(source.requestUrl().path(), QStringLiteral("/repos/bornevalk/Tarvolt-Mesh-Client/releases/latest"));
    EXPECT_EQ(source.requestUrl().scheme(), QStringLiteral("https"));
    EXPECT_EQ(source.options().releasesPage.scheme(), QStringLiteral("https"));
}

}  // namespace
