// Diagnostics reports: the report's text forms, the "node" section, the upload against a local
// HTTP server on 127.0.0.1, and the flow of the report screen.
#include "app/frame_pipeline.h"
#include "app/provider_container.h"
#include "core/radio/journal.h"
#include "core/radio/radio_session.h"
#include "core/transport/endpoint.h"
#include "fake_radio/fake_radio.h"
#include "fake_radio/fake_radio_server.h"
#include "mesh/message_sender.h"
#include "multipart_form.h"
#include "report/diagnostic_report.h"
#include "report/gzip_file.h"
#include "report/node_info_section.h"
#include "report/platform_facts.h"
#include "report/report_collector.h"
#include "report/report_error.h"
#include "report/report_flow.h"
#include "report/report_uploader.h"
#include "report/utc_offset.h"
#include "store/app_database.h"
#include "store/tables/setting_keys.h"
#include "support/memory_secret_store.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>
#include <zlib.h>

#include <deque>

namespace {

using Value = DiagnosticReport::Value;
using namespace std::chrono_literals;

// Unpacks a complete gzip file. A truncated or damaged one gives "(broken)" and not the part read
// so far, so a comparison with the expected text fails even when that text is empty.
QByteArray gunzip(const QByteArray& data) {
    z_stream stream{};
    // 15 is the largest window; adding 16 makes zlib accept only the gzip format, with its header
    // and checksum.
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return {};
    QByteArray out;
    QByteArray chunk(65536, '\0');
    // zlib's input pointer is not const, but inflate() only reads from it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    int result = Z_OK;
    // inflate() returns Z_OK while there is more to do. It ends with Z_STREAM_END after a valid
    // trailer, or with an error code when the input runs out or is damaged.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = uInt(chunk.size());
        result = inflate(&stream, Z_NO_FLUSH);
        // Only the filled part of the chunk is taken: 14 bytes of output leave avail_out at 65522,
        // and 65536 - 65522 = 14.
        out.append(chunk.constData(), chunk.size() - qsizetype(stream.avail_out));
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray("(broken)");
}

TEST(UtcOffset, Texts) {
    // Minutes appear only when they are not zero, always with two digits, while hours are not
    // padded. At -30 minutes the hour is 0 and has no sign of its own, so the minus must come from
    // the whole offset.
    struct Case {
        std::chrono::seconds offset;
        const char* text;
    } const cases[] = {
        {3h, "UTC+3"},        {5h + 30min, "UTC+5:30"}, {-(3h + 30min), "UTC-3:30"},
        {0s, "UTC+0"},        {-3h, "UTC-3"},           {12h + 45min, "UTC+12:45"},
        {-30min, "UTC-0:30"}, {14h, "UTC+14"},          {5h + 5min, "UTC+5:05"},
    };
    for (const Case& c : cases) EXPECT_EQ(utcOffset(c.offset), QString::fromLatin1(c.text)) << c.text;
}

TEST(DiagnosticReport, TailKeepsTheLastTwoMebibytesOfWholeLines) {
    const qsizetype max = DiagnosticReport::maxTailBytes;
    // Exactly the limit: whole.
    QString exact = QStringLiteral("first line\n") + QString(max - 11 - 1, u'x') + u'\n';
    // 11 bytes for the first line, max - 12 letters and one line break make exactly max.
    ASSERT_EQ(exact.toUtf8().size(), max);
    EXPECT_EQ(DiagnosticReport::tail(exact), exact);
    // One byte more: the cut line goes.
    const QString longer = u'a' + exact;
    // The last max bytes begin with "first line", which looks like a whole line but is the rest of
    // "afirst line". It must go, leaving the max - 12 letters and their line break.
    EXPECT_EQ(DiagnosticReport::tail(longer), QString(max - 12, u'x') + u'\n');
    // A cut through a two-byte character drops that line with it.
    const QString cyrillic = QString(20, u'ж') + u'\n' + QString(max - 20, u'y');
    // The text is 40 + 1 + (max - 20) = max + 21 bytes long, so the cut falls at byte 21, in the
    // middle of the eleventh two-byte letter. Dropping everything up to the line break removes the
    // broken half as well.
    EXPECT_EQ(DiagnosticReport::tail(cyrillic), QString(max - 20, u'y'));
    // No line break in the tail: taken whole, a split character replaced.
    const QString oneLine = QString(max / 2 + 1, u'ж');
    const QString cut = DiagnosticReport::tail(oneLine);
    EXPECT_LE(cut.toUtf8().size(), max + 2);
    EXPECT_TRUE(cut.endsWith(u'ж'));
    EXPECT_EQ(DiagnosticReport::tail(QString()), QString());

    // Line breaks are counted, not pieces of text, so a lone line without a break counts as 0.
    EXPECT_EQ(DiagnosticReport({}, QStringLiteral("a\nb\n")).logLines(), 2);
    EXPECT_EQ(DiagnosticReport({}, QStringLiteral("a")).logLines(), 0);
    EXPECT_EQ(DiagnosticReport().logLines(), 0);
}

// Holds one of each case the text forms must handle: an absent value beside present ones, a
// number, a boolean, a key without a label ("extra") and a section whose only value is absent. The
// journal text is two lines of 7 bytes each; later tests count on those 2 lines and 14 bytes.
DiagnosticReport sampleReport() {
    return DiagnosticReport({{QStringLiteral("app"),
                              {{QStringLiteral("name"), QStringLiteral("Tarvolt Mesh")},
                               {QStringLiteral("version"), QStringLiteral("0.1.10")},
                               {QStringLiteral("build"), Value()}}},
                             {QStringLiteral("system"), {{QStringLiteral("platform"), QStringLiteral("linux")}}},
                             {QStringLiteral("radio"),
                              {{QStringLiteral("state"), QStringLiteral("ready")},
                               {QStringLiteral("attempts"), qint64(2)},
                               {QStringLiteral("mirror"), false},
                               {QStringLiteral("extra"), QStringLiteral("x")}}},
                             {QStringLiteral("node"), {{QStringLiteral("id"), Value()}}}},
                            QStringLiteral("line 1\nline 2\n"));
}

// A key without a label is shown as it is. A section keeps its heading even when all its values
// are absent, as the last line shows, and the text ends without a line break.
TEST(DiagnosticReport, DescribeShowsLabelsAndSkipsAbsentValues) {
    EXPECT_EQ(sampleReport().describe(), QStringLiteral("Приложение\n"
                                                        "  Название: Tarvolt Mesh\n"
                                                        "  Версия: 0.1.10\n"
                                                        "Система\n"
                                                        "  Платформа: linux\n"
                                                        "Соединение\n"
                                                        "  Состояние: ready\n"
                                                        "  Попыток: 2\n"
                                                        "  Зеркало: false\n"
                                                        "  extra: x\n"
                                                        "Своя нода"));
}

// Compared as bytes because the order counts: sections and keys must come out as they were put in,
// while a QJsonObject would sort them. Absent values are written as null here, whereas the
// description leaves them out.
TEST(DiagnosticReport, InfoWritesAbsentValuesAsNullInOrder) {
    EXPECT_EQ(
        sampleReport().infoJson(),
        QByteArray(R"({"app":{"name":"Tarvolt Mesh","version":"0.1.10","build":null},)"
                   R"("system":{"platform":"linux"},"radio":{"state":"ready","attempts":2,"mirror":false,"extra":"x"},)"
                   R"("node":{"id":null}})"));
}

TEST(NodeInfoSection, Entries) {
    durazodaze::Config_LoRaConfig preset;
    preset.set_use_preset(true);
    preset.set_modem_preset(durazodaze::Config_LoRaConfig_ModemPreset_LONG_FAST);
    preset.set_region(durazodaze::Config_LoRaConfig_RegionCode_RU);
    durazodaze::Config_LoRaConfig custom;
    custom.set_use_preset(false);
    custom.set_bandwidth(125);
    custom.set_spread_factor(12);
    custom.set_coding_rate(8);
    custom.set_region(durazodaze::Config_LoRaConfig_RegionCode_EU_868);

    // Every fact is filled in, so each entry must show its readable form: the node number as eight
    // hex digits, and model, role, region and preset by their enum names.
    NodeInfoFacts full;
    full.channels = 2;
    full.firmware = QStringLiteral("2.5.6");
    full.hwModel = qint64(durazodaze::HardwareModel::HELTEC_V3);
    full.lora = preset;
    full.ownNum = 0xA1B2C3D4;
    full.nodesKnown = 40;
    full.nodesOnRadio = 31;
    full.rebootCount = 7;
    full.role = 2;
    const DiagnosticReport::Section section = nodeInfoSection(full);
    EXPECT_EQ(section.key, QStringLiteral("node"));
    // The list is compared whole, which fixes the order of the entries too; the checks by index
    // further down rely on it.
    EXPECT_EQ(section.entries,
              (QList<DiagnosticReport::Entry>{{QStringLiteral("id"), QStringLiteral("!a1b2c3d4")},
                                              {QStringLiteral("hwModel"), QStringLiteral("HELTEC_V3")},
                                              {QStringLiteral("firmware"), QStringLiteral("2.5.6")},
                                              {QStringLiteral("role"), QStringLiteral("ROUTER")},
                                              {QStringLiteral("region"), QStringLiteral("RU")},
                                              {QStringLiteral("modemPreset"), QStringLiteral("LONG_FAST")},
                                              {QStringLiteral("rebootCount"), qint64(7)},
                                              {QStringLiteral("nodesKnown"), qint64(40)},
                                              {QStringLiteral("nodesOnRadio"), qint64(31)},
                                              {QStringLiteral("channels"), qint64(2)}}));

    NodeInfoFacts sparse;
    // An empty firmware text is given explicitly to show that it is reported as absent, just like
    // a fact that was never set.
    sparse.firmware = QString();
    sparse.hwModel = 99999;  // no such model
    // Numbers unknown to the enums are reported as digits, so a newer model or role still shows up
    // in the report.
    sparse.role = 4242;
    const DiagnosticReport::Section bare = nodeInfoSection(sparse);
    // Looks an entry up by key. The "(missing)" text keeps a key that is not there apart from a
    // key whose value is absent, since both would otherwise compare equal to Value().
    const auto value = [&bare](const char* key) {
        for (const auto& e : bare.entries)
            if (e.key == QLatin1String(key)) return e.value;
        return Value(QStringLiteral("(missing)"));
    };
    EXPECT_EQ(value("id"), Value());
    EXPECT_EQ(value("hwModel"), Value(QStringLiteral("99999")));
    EXPECT_EQ(value("firmware"), Value());  // empty is none
    EXPECT_EQ(value("role"), Value(QStringLiteral("4242")));
    EXPECT_EQ(value("region"), Value());
    EXPECT_EQ(value("modemPreset"), Value());
    EXPECT_EQ(value("rebootCount"), Value());
    // The section always has its ten entries; an unknown fact empties its value but does not
    // remove the key.
    EXPECT_EQ(bare.entries.size(), 10);

    sparse.lora = custom;
    const DiagnosticReport::Section customSection = nodeInfoSection(sparse);
    // Index 4 is the region and index 5 the preset. With use_preset off, the preset entry spells
    // out bandwidth, spreading factor and coding rate.
    EXPECT_EQ(customSection.entries[4].value, Value(QStringLiteral("EU_868")));
    EXPECT_EQ(customSection.entries[5].value, Value(QStringLiteral("custom (bw 125, sf 12, cr 8)")));
}

TEST(Gzip, IsAGzipFileOfTheBytes) {
    const QByteArray text = QStringLiteral("журнал\n").repeated(1000).toUtf8();
    const QByteArray packed = gzipCompress(text);
    // A gzip file has a 10-byte header and an 8-byte trailer, so nothing shorter can be valid.
    ASSERT_GE(packed.size(), 18);
    // 0x1f 0x8b is the signature at the start of every gzip file.
    EXPECT_EQ(quint8(packed[0]), 0x1f);
    EXPECT_EQ(quint8(packed[1]), 0x8b);
    EXPECT_EQ(quint8(packed[2]), 8);  // deflate
    // The input is 13000 bytes of one repeated line, so real compression must get it below 1300;
    // data that was merely wrapped would not.
    EXPECT_LT(packed.size(), text.size() / 10);
    EXPECT_EQ(gunzip(packed), text);
    // Empty input must still give a complete file: gunzip() would return "(broken)" for one
    // without a trailer.
    EXPECT_EQ(gunzip(gzipCompress(QByteArray())), QByteArray());
}

// The report service on 127.0.0.1.
class ReportServer {
public:
    // What the server replies to the next request. With `stall` set, the request is recorded but
    // never answered.
    struct Answer {
        int status = 201;
        QByteArray body = R"({"id":"R-42"})";
        bool stall = false;
    };

    // Each request overwrites the recorded headers, body and method, so a test sees the latest
    // one, while `requests` counts them all. The handler captures `this`, so the object must stay
    // where it was built.
    ReportServer() {
        _server.route(QStringLiteral("/api/v1/reports"),
                      [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                          ++requests;
                          apiKey = request.value("X-Api-Key");
                          contentType = request.value("Content-Type");
                          body = request.body();
                          method = request.method();
                          if (answer.stall) {
                              // Taking over the responder keeps it alive without writing anything,
                              // so the client's request stays open until its own limit ends it.
                              _held.push_back(std::move(responder));
                              return;
                          }
                          responder.write(answer.body, "application/json",
                                          static_cast<QHttpServerResponder::StatusCode>(answer.status));
                      });
        // No port is named, so the system picks a free one; base() can give a usable address only
        // after this.
        _port = _server.listen(QHostAddress::LocalHost);
    }

    // The closing slash matters: relative paths resolve below /api/, so "v1/reports" reaches the
    // route registered above. Without it the last segment would be replaced.
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api/").arg(_port)); }

    Answer answer;
    // Counts requests to the report route only; one to another path, like the probes below, leaves
    // it unchanged.
    int requests = 0;
    QByteArray apiKey;
    QByteArray contentType;
    QByteArray body;
    QHttpServerRequest::Method method{};

private:
    QHttpServer _server;
    quint16 _port = 0;
    // Declared after the server, so responders still held are destroyed before it.
    std::deque<QHttpServerResponder> _held;
};

const QByteArray apiKey = "0123456789abcdef0123456789abcdef0123456789abcdef";

class ReportUploaderTest : public ::testing::Test {
protected:
    // Built anew at each call with the server's current address; all of them share the one network
    // client.
    ReportUploader uploader() { return ReportUploader(server.base(), apiKey, &client); }

    struct Outcome {
        std::optional<QString> id;
        std::optional<QString> error;
    };
    // Turns either end of an upload into plain values: an id or an error text, with the other left
    // empty. An exception of another type is not caught and fails the test.
    static Outcome outcomeOf(QFuture<QString> future) {
        // Client and server both live on this thread, so the event loop has to run while waiting;
        // blocking on the future would stop the server from answering.
        EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 20000));
        try {
            // Rethrows the exception stored in the future, which is how a failure gets to the
            // catch below.
            future.waitForFinished();
            return {future.result(), std::nullopt};
        } catch (const ReportError& e) {
            return {std::nullopt, e.message()};
        }
    }
    // The default texts have blanks, a tab and a line break around them, so the first upload test
    // also shows that the fields are trimmed.
    Outcome send(const QString& comment = QStringLiteral("  не подключается \n"),
                 const QString& contact = QStringLiteral("\t@user ")) {
        const DiagnosticReport report = sampleReport();
        return outcomeOf(uploader().send(comment, contact, report.sections(), report.journalTail()));
    }

    ReportServer server;
    // Declared after the server, so the client and any open replies go away first.
    QNetworkAccessManager client;
};

TEST_F(ReportUploaderTest, PostsTheFieldsInOrderWithTheKey) {
    const Outcome outcome = send();
    EXPECT_EQ(outcome.id, QStringLiteral("R-42"));
    ASSERT_EQ(server.requests, 1);
    EXPECT_EQ(server.method, QHttpServerRequest::Method::Post);
    EXPECT_EQ(server.apiKey, apiKey);
    const std::optional<MultipartForm> form = MultipartForm::parse(server.contentType, server.body);
    ASSERT_TRUE(form) << server.contentType.toStdString();
    ASSERT_EQ(form->parts.size(), 4);
    // The order is part of what is checked, and the tests read the parts by index because of it.
    EXPECT_EQ(form->names(), (QList<QByteArray>{"info", "comment", "contact", "log"}));
    EXPECT_EQ(form->parts[0].body, sampleReport().infoJson());
    const QJsonObject info = QJsonDocument::fromJson(form->parts[0].body).object();
    EXPECT_TRUE(info.value(QStringLiteral("app")).toObject().value(QStringLiteral("build")).isNull());
    // An absent value has to travel as a key with null, so that the service sees it was asked for
    // and not found.
    EXPECT_TRUE(info.value(QStringLiteral("app")).toObject().contains(QStringLiteral("build")));
    EXPECT_EQ(form->parts[1].body, QStringLiteral("не подключается").toUtf8());
    EXPECT_EQ(form->parts[2].body, QByteArray("@user"));
    const MultipartForm::Part& log = form->parts[3];
    EXPECT_EQ(log.fileName, QByteArray("journal.log.gz"));
    EXPECT_EQ(log.contentType, QByteArray("application/octet-stream"));
    ASSERT_GE(log.body.size(), 2);
    EXPECT_EQ(quint8(log.body[0]), 0x1f);
    EXPECT_EQ(quint8(log.body[1]), 0x8b);
    EXPECT_EQ(gunzip(log.body), QByteArray("line 1\nline 2\n"));

    // Blanks only are an empty field.
    send(QStringLiteral("   \n\t"), QString());
    const std::optional<MultipartForm> blank = MultipartForm::parse(server.contentType, server.body);
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->parts[1].body, QByteArray());
    EXPECT_EQ(blank->parts[2].body, QByteArray());
}

TEST_F(ReportUploaderTest, AnswersAndTheirTexts) {
    // Only 200 and 201 succeed here, and only with a non-empty string as id. The status is judged
    // before the body, so 429 and 500 fail although their bodies carry an id. 429 has a text of
    // its own, other statuses are named by number, and 302 is reported as a failure as well.
    struct Case {
        int status;
        QByteArray body;
        std::optional<QString> id;
        std::optional<QString> error;  // empty text: any failure
    } const cases[] = {
        {200, R"({"id":"abc"})", QStringLiteral("abc"), std::nullopt},
        {201, R"({"id":"R-1","extra":1})", QStringLiteral("R-1"), std::nullopt},
        {201, R"({"id":""})", std::nullopt, QStringLiteral("сервер не вернул номер отчёта")},
        {201, R"({"id":5})", std::nullopt, QStringLiteral("сервер не вернул номер отчёта")},
        {201, R"({})", std::nullopt, QStringLiteral("сервер не вернул номер отчёта")},
        {201, R"(["R-1"])", std::nullopt, QString()},
        {200, "not json", std::nullopt, QString()},
        {429, R"({"id":"x"})", std::nullopt, QStringLiteral("слишком много отчётов, попробуйте позже")},
        {503, "", std::nullopt, QStringLiteral("сервер ответил 503")},
        {500, R"({"id":"x"})", std::nullopt, QStringLiteral("сервер ответил 500")},
        {302, "", std::nullopt, QStringLiteral("сервер ответил 302")},
    };
    for (const Case& c : cases) {
        server.answer = {c.status, c.body, false};
        const Outcome outcome = send();
        EXPECT_EQ(outcome.id, c.id) << c.status << " " << c.body.toStdString();
        // Whether there was an error is checked for every case, the wording only where the table
        // gives one. For the array and for the text that is not JSON, any non-empty message will
        // do.
        EXPECT_EQ(outcome.error.has_value(), c.error.has_value()) << c.status << " " << c.body.toStdString();
        if (c.error && !c.error->isEmpty()) {
            EXPECT_EQ(outcome.error, c.error);
        }
        if (outcome.error) {
            EXPECT_FALSE(outcome.error->isEmpty());
        }
    }
}

TEST_F(ReportUploaderTest, AnAnswerThatDoesNotStartInTimeFails) {
    server.answer.stall = true;
    ReportUploader slow = uploader();
    // Less than a second, to keep the test short. The message expects 1 s for it, so the limit is
    // rounded up and never reads as 0.
    slow.setAnswerLimit(300ms);
    const DiagnosticReport report = sampleReport();
    const Outcome outcome = outcomeOf(slow.send({}, {}, report.sections(), report.journalTail()));
    EXPECT_EQ(outcome.error, QStringLiteral("сервер не ответил за 1 с"));
    // A timed-out upload is not repeated; the report has already reached the server once.
    EXPECT_EQ(server.requests, 1);
}

TEST_F(ReportUploaderTest, NoServiceIsAConnectionError) {
    // Relies on nothing listening on port 1, so the connection itself fails. The base has no path
    // here, and the request address is then /v1/reports directly below the host.
    ReportUploader nowhere(QUrl(QStringLiteral("http://127.0.0.1:1/")), apiKey, &client);
    const Outcome outcome = outcomeOf(nowhere.send({}, {}, {}, {}));
    ASSERT_TRUE(outcome.error);
    EXPECT_FALSE(outcome.error->isEmpty());
    EXPECT_EQ(nowhere.requestUrl(), QUrl(QStringLiteral("http://127.0.0.1:1/v1/reports")));
}

// A collection the test settles by hand.
struct ManualCollect {
    // Shared, so the test can settle the collection long after collect() has handed out its
    // future.
    std::shared_ptr<QPromise<DiagnosticReport>> promise = std::make_shared<QPromise<DiagnosticReport>>();
    int calls = 0;
    ReportFlow::Collect collect() {
        // The returned function refers back to this object, so the object must exist until the
        // flow has called it. Starting the promise makes the future count as running until the
        // test finishes it.
        return [this] {
            ++calls;
            promise->start();
            return promise->future();
        };
    }
};

class ReportFlowTest : public ReportUploaderTest {};

TEST_F(ReportFlowTest, CollectsAtOnceThenSendsAndResendsAfterAFailure) {
    ManualCollect collect;
    // The flow calls the collect function in its constructor, which is why the call count is 1
    // right below without any event having run.
    ReportFlow flow(collect.collect(), uploader());
    QList<ReportFlow::Stage> stages;
    // Connected after the constructor, so the first stage, collecting, is read directly and does
    // not appear in the recorded list.
    QObject::connect(&flow, &ReportFlow::changed, [&] { stages.append(flow.stage()); });
    EXPECT_EQ(collect.calls, 1);
    EXPECT_EQ(flow.stage(), ReportFlow::Stage::collecting);
    collect.promise->addResult(sampleReport());
    collect.promise->finish();
    // The finished collection reaches the flow through the event loop, so the new stage is not
    // there immediately after finish().
    ASSERT_TRUE(QTest::qWaitFor([&] { return flow.stage() == ReportFlow::Stage::ready; }, 5000));
    EXPECT_TRUE(flow.hasReport());
    EXPECT_EQ(flow.description(), sampleReport().describe());
    EXPECT_EQ(flow.logLines(), 2);
    EXPECT_EQ(flow.journalBytes(), 14);

    server.answer = {503, "", false};
    flow.send(QStringLiteral(" первый "), QString());
    // The stage changes inside send() itself, before any network event.
    EXPECT_EQ(flow.stage(), ReportFlow::Stage::sending);
    ASSERT_TRUE(QTest::qWaitFor([&] { return flow.stage() == ReportFlow::Stage::failed; }, 20000));
    EXPECT_EQ(flow.errorText(), QStringLiteral("сервер ответил 503"));
    // The report survives a failed upload, so the user can send it again without a new collection.
    EXPECT_TRUE(flow.hasReport());

    server.answer = {201, R"({"id":"R-7"})", false};
    flow.send(QStringLiteral("второй"), QStringLiteral("почта"));
    // The old error is cleared as soon as the new attempt begins, not when it succeeds.
    EXPECT_EQ(flow.errorText(), std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return flow.stage() == ReportFlow::Stage::sent; }, 20000));
    EXPECT_EQ(flow.sentId(), QStringLiteral("R-7"));
    EXPECT_EQ(server.requests, 2);
    // Exactly one change per step. A repeated signal for the same stage would add an entry and
    // fail the comparison.
    EXPECT_EQ(stages,
              (QList<ReportFlow::Stage>{ReportFlow::Stage::ready, ReportFlow::Stage::sending, ReportFlow::Stage::failed,
                                        ReportFlow::Stage::sending, ReportFlow::Stage::sent}));
}

TEST_F(ReportFlowTest, AFailedCollectionCannotBeSent) {
    ManualCollect collect;
    ReportFlow flow(collect.collect(), uploader());
    collect.promise->setException(ReportError(QStringLiteral("нет файла")));
    collect.promise->finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return flow.stage() == ReportFlow::Stage::failed; }, 5000));
    EXPECT_EQ(flow.errorText(), QStringLiteral("не удалось собрать отчёт: нет файла"));
    // There is no report to upload, so send() must leave the stage and the server alone.
    flow.send(QStringLiteral("x"), QStringLiteral("y"));
    EXPECT_EQ(flow.stage(), ReportFlow::Stage::failed);
    // An upload it started would have gone out on the same client before a request made now.
    std::unique_ptr<QNetworkReply> probe(client.get(QNetworkRequest(server.base().resolved(QUrl("probe")))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe->isFinished(); }, 60000));
    // The probe goes to a path without a route, so it is not counted itself, and zero means that
    // no report went out.
    EXPECT_EQ(server.requests, 0);

    // A collection that is dropped unfinished fails too.
    auto dropped = std::make_unique<ManualCollect>();
    ReportFlow orphan(dropped->collect(), uploader());
    // Releases the last reference to the promise. A QPromise destroyed before it is finished
    // cancels its future, so the flow receives neither a result nor an exception and must still
    // leave the collecting stage.
    dropped.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return orphan.stage() == ReportFlow::Stage::failed; }, 5000));
    // Only the beginning is fixed, since no error text was supplied for a dropped collection.
    EXPECT_TRUE(orphan.errorText()->startsWith(QStringLiteral("не удалось собрать отчёт: ")));
}

TEST_F(ReportFlowTest, WithoutAReportServiceItPreviewsButSendsNothing) {
    ManualCollect collect;
    ReportFlow flow(collect.collect(), std::nullopt);
    EXPECT_FALSE(flow.hasUploader());
    collect.promise->addResult(sampleReport());
    collect.promise->finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return flow.stage() == ReportFlow::Stage::ready; }, 5000));
    // Without an uploader the call changes nothing: the stage stays ready and the preview remains
    // usable.
    flow.send(QStringLiteral("x"), QStringLiteral("y"));
    EXPECT_EQ(flow.stage(), ReportFlow::Stage::ready);
    // An upload it started would have gone out on the same client before a request made now.
    std::unique_ptr<QNetworkReply> probe(client.get(QNetworkRequest(server.base().resolved(QUrl("probe")))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe->isFinished(); }, 60000));
    EXPECT_EQ(server.requests, 0);
}

// A report collected after a realistic session: the radio's download, channel and direct texts,
// positions, the radio's own log lines, a sent message, the mirror in use. Neither the report
// nor the journal file text it uploads may hold a message text, a channel name, a coordinate or
// the mirror's address.
class ReportCollectorTest : public TempDirTest {
protected:
    // The names given to the two channels appear nowhere else in the session's settings, so
    // finding one in the report can only mean that it leaked. The folders lie in the test's
    // temporary directory, and the short delays keep journal and database from holding up the
    // test.
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("Documents"))));
        radio.channels[1].set_role(durazodaze::Channel_Role_SECONDARY);
        radio.channels[1].mutable_settings()->set_name("ТайныйКанал");
        radio.channels[0].mutable_settings()->set_name("ОбщийЗал");
        ASSERT_TRUE(server.listen());
        ProviderContainer::Options options;
        options.documentsFolder = path(QStringLiteral("Documents"));
        options.journalFolder = path(QStringLiteral("logs"));
        options.journalFlushDelay = 20ms;
        options.nodeDbCloseDelay = 200ms;
        options.secretStore = std::make_shared<MemorySecretStore>();
        providers = std::make_unique<ProviderContainer>(options);
    }
    void TearDown() override {
        // The program side goes first, while the fake radio is still there to talk to; only then
        // are the remaining connections closed.
        providers.reset();
        server.closeAll();
    }

    template <class T>
    T await(QFuture<T> future) {
        // Runs the event loop while waiting, because the work behind the future may need this
        // thread.
        EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 20000));
        // A QFuture<void> has no result(), so that branch only waits; waitForFinished() still
        // rethrows a stored exception.
        if constexpr (std::is_void_v<T>)
            future.waitForFinished();
        else
            return future.result();
    }

    // Finds a value by section and key. "(missing)" tells an entry that does not exist from one
    // whose value is absent, as the check of "device" needs.
    static Value entry(const DiagnosticReport& report, const char* section, const char* key) {
        for (const auto& s : report.sections())
            if (s.key == QLatin1String(section))
                for (const auto& e : s.entries)
                    if (e.key == QLatin1String(key)) return e.value;
        return Value(QStringLiteral("(missing)"));
    }

    // Declared before the server, which is built on it and so must not outlive it.
    FakeRadio radio{12};
    FakeRadioServer server{radio};
    std::unique_ptr<ProviderContainer> providers;
};

TEST_F(ReportCollectorTest, ASessionsReportHoldsNoPrivateText) {
    ProviderContainer& p = *providers;
    await(p.appDatabaseProvider().setSetting(QString(SettingKeys::mirrorEnabled), QStringLiteral("true")));
    await(p.appDatabaseProvider().setSetting(QString(SettingKeys::mirrorAddress),
                                             QStringLiteral("https://mirror.hidden.example/")));
    // The mirror settings are read as the running program reads them: watched from the start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.mirrorActiveProvider(); }, 20000));
    RadioSession& session = p.radioProvider();
    session.connectTo(Endpoint(EndpointKind::tcp, server.address(), QStringLiteral("fake")).toTarget());
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.state() == RadioState::ready; }, 20000));

    // A node other than the radio's own, so its texts arrive as received messages.
    const quint32 peer = radio.nodes[1].num();
    radio.pushText(peer, QStringLiteral("СекретныйТекст в канале"));
    // The third argument makes this a direct message to the own node; the text before it goes to
    // everyone on the first channel, the one after it to the second channel.
    radio.pushText(peer, QStringLiteral("ЛичнаяТайна"), radio.ownNodeNum());
    radio.pushText(peer, QStringLiteral("ВторойКанал слово"), FakeRadio::broadcast, 1);
    radio.pushPosition(peer, 55.7512345, 37.6178901, 150);
    // The radio's own log line repeats coordinates, a text and a channel name. It does reach the
    // journal, where "GPS" is looked for below, so the report stays clear of them only if these
    // values are removed on the way.
    radio.sendLogRecord(durazodaze::LogRecord_Level_INFO, QStringLiteral("GPS"),
                        QStringLiteral("Fix lat=55.7512345 lon=37.6178901 msg=ТекстИзЛога channel=ТайныйКанал"));
    await(p.messageSenderProvider()->sendToChannel(0, QString(), QStringLiteral("МойИсходящий")));
    // The frames pushed so far must be processed first, or the report would be checked before the
    // private texts had any chance to get into it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.framePipeline().isIdle(); }, 20000));
    // The radio's log line has reached the journal, which the report's tail is taken from.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const JournalLine& line : p.journalProvider().lines())
                if (line.text().contains(QStringLiteral("GPS"))) return true;
            return false;
        },
        20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.framePipeline().isIdle(); }, 20000));

    // The version as the host program names it, from the build: the report splits off the build
    // number.
    const QString named = QCoreApplication::applicationVersion();
    // PlatformFacts reads the application's version, so the test sets it just for that call and
    // then puts the old one back for the tests that follow.
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVOLT_VERSION_TEXT));
    PlatformFacts platform = PlatformFacts::current();
    QCoreApplication::setApplicationVersion(named);
    const DiagnosticReport report = await(collectReport(p, platform));

    const QString built = QStringLiteral(TARVOLT_VERSION_TEXT);
    // The two checks below need a version with a build number: for a text like 1.2.3+45 the report
    // must give 1.2.3 as version and 45 as build. Without a plus sign they would prove little.
    ASSERT_TRUE(built.contains(u'+'));
    EXPECT_EQ(entry(report, "app", "version"), Value(built.section(u'+', 0, 0)));
    EXPECT_EQ(entry(report, "app", "build"), Value(built.section(u'+', 1)));
    EXPECT_EQ(entry(report, "system", "platform"), Value(QStringLiteral("linux")));
    // The entry exists but is empty on this platform; a key left out would give "(missing)"
    // instead.
    EXPECT_EQ(entry(report, "system", "device"), Value());
    EXPECT_EQ(entry(report, "radio", "state"), Value(QStringLiteral("ready")));
    EXPECT_EQ(entry(report, "radio", "mirror"), Value(true));
    // The time depends on when the test runs, so only its presence as text is checked.
    EXPECT_TRUE(std::holds_alternative<QString>(entry(report, "radio", "connectedSince")));
    EXPECT_EQ(entry(report, "node", "id"), Value(QStringLiteral("!a1b2c3d4")));
    EXPECT_EQ(entry(report, "node", "nodesKnown"), Value(qint64(radio.nodes.size())));
    // The two channels named in SetUp: the report may count them but not name them.
    EXPECT_EQ(entry(report, "node", "channels"), Value(qint64(2)));
    EXPECT_EQ(entry(report, "node", "role"), Value(QStringLiteral("CLIENT")));
    EXPECT_TRUE(std::holds_alternative<QString>(entry(report, "node", "region")));
    EXPECT_TRUE(report.journalTail().contains(QStringLiteral("Запуск")) || report.logLines() > 5)
        << report.journalTail().toStdString();
    EXPECT_GT(report.logLines(), 5);

    // What goes to the service: the info and the journal text inside the gzip part.
    ReportServer service;
    QNetworkAccessManager client;
    // This uploader is a temporary and is gone at the end of the statement, before the upload has
    // finished, so the upload must be able to go on without it.
    const QFuture<QString> sent = ReportUploader(service.base(), apiKey, &client)
                                      .send(QString(), QString(), report.sections(), report.journalTail());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent.isFinished(); }, 20000));
    const std::optional<MultipartForm> form = MultipartForm::parse(service.contentType, service.body);
    ASSERT_TRUE(form);
    ASSERT_EQ(form->parts.size(), 4);
    const QString uploadedLog = QString::fromUtf8(gunzip(form->parts[3].body));
    // Ties the unpacked file to the collected journal text, so the search below covers what was
    // really sent.
    EXPECT_EQ(uploadedLog, report.journalTail());
    // The description is included because it is what the user reads before sending.
    const QString everything = uploadedLog + QString::fromUtf8(form->parts[0].body) + report.describe();
    // Coordinates are searched by their first two decimals, so a shortened value is caught too.
    // The long numbers are the same coordinates times 10^7, the whole-number form: 55.7512345
    // becomes 557512345.
    for (const char* secret :
         {"СекретныйТекст", "ЛичнаяТайна", "ВторойКанал", "МойИсходящий", "ТекстИзЛога", "ТайныйКанал", "ОбщийЗал",
          "55.75", "37.61", "557512345", "376178901", "mirror.hidden.example"})
        EXPECT_FALSE(everything.contains(QString::fromUtf8(secret))) << secret;
}

}  // namespace
