/*
 * Tests the report page from the inside out: first the pure mapping from a flow stage to what is
 * shown, then the static text helpers, then a whole model running over a ReportFlow. The model
 * tests give the flow a collecting function and an optional uploader, then poll with waitUntil,
 * because results arrive asynchronously. Both model tests collect the same small report, so the
 * expected facts, line count and rows follow from its text.
 */
#include "report/ui/report_page_model.h"

#include "core/transport/fakes/future_wait.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QNetworkAccessManager>
#include <QPromise>
#include <QTcpServer>

#include <memory>

using Stage = ReportFlow::Stage;

TEST(ReportView, EveryStageOfTheFlow) {
    struct Case {
        Stage stage;
        bool hasReport;
        bool hasUploader;
        const char* error;
        // Filled by position: collecting spinner, facts shown, send enabled, sending spinner, sent
        // view, error line. Reordering the bool members of ReportView would still compile but
        // change what the rows below mean.
        ReportView expected;
    };
    const Case cases[] = {
        // collecting: spinner, disabled, no error line
        {Stage::collecting, false, true, "", {true, false, false, false, false, ""}},
        // ready: facts and journal row, enabled with an uploader
        {Stage::ready, true, true, "", {false, true, true, false, false, ""}},
        {Stage::ready, true, false, "", {false, true, false, false, false, ""}},
        // sending: facts, disabled, spinner
        {Stage::sending, true, true, "", {false, true, false, true, false, ""}},
        // failed collection: spinner, disabled, the error
        {Stage::failed,
         false,
         true,
         "не удалось собрать отчёт: диск",
         {true, false, false, false, false, "Ошибка: не удалось собрать отчёт: диск"}},
        // failed send: facts, enabled again, the error
        {Stage::failed,
         true,
         true,
         "слишком много отчётов",
         {false, true, true, false, false, "Ошибка: слишком много отчётов"}},
        // sent: the sent view only
        {Stage::sent, true, true, "", {false, false, false, false, true, ""}},
    };
    for (const Case& c : cases) {
        // The inputs carry the bare reason; ReportView::of adds the "Ошибка: " prefix, and adds
        // nothing when the reason is empty.
        const ReportView view = ReportView::of(c.stage, c.hasReport, c.hasUploader, QString::fromUtf8(c.error));
        EXPECT_EQ(view, c.expected) << int(c.stage) << " report " << c.hasReport << " uploader " << c.hasUploader;
    }
}

TEST(ReportPageModel, JournalSummaryAndLimits) {
    // The count is of newline characters, so text without one has 0 lines even though it is not
    // empty.
    EXPECT_EQ(ReportPageModel::logSummaryOf(QStringLiteral("один длинный текст без переводов строк")), "0 строк, 0 КБ");
    // 2048 + 1 + 510 + 1 = 2560 characters, which is 2.5 KB, and the half rounds up to 3. Small
    // texts round down to 0, as the table below shows, so this is not a ceiling.
    EXPECT_EQ(ReportPageModel::logSummaryOf(QString(2048, 'a') + "\n" + QString(510, 'b') + "\n"), "2 строки, 3 КБ");
    EXPECT_EQ(ReportPageModel::logSummaryOf(QString()), "0 строк, 0 КБ");
    // The word takes the plural form of the count.
    const std::pair<int, const char*> counts[] = {
        {1, "1 строка, 0 КБ"},  {4, "4 строки, 0 КБ"},   {5, "5 строк, 0 КБ"},      {11, "11 строк, 0 КБ"},
        {14, "14 строк, 0 КБ"}, {21, "21 строка, 0 КБ"}, {354, "354 строки, 0 КБ"}, {111, "111 строк, 0 КБ"}};
    // Each text is nothing but newlines, so its length equals its line count and stays far below
    // half a kilobyte. 21 and 354 follow their last digit, while 11, 14 and 111 take the "строк"
    // form in spite of theirs.
    for (const auto& [lines, summary] : counts)
        EXPECT_EQ(ReportPageModel::logSummaryOf(QString(lines, '\n')), QString::fromUtf8(summary));
    // The letter takes two bytes in UTF-8, so a result of 2000 shows that the limit counts QString
    // characters and not encoded bytes.
    EXPECT_EQ(ReportPageModel::limited(QString(2001, QChar(0x0416)), ReportPageModel::maxDescription).size(), 2000)
        << "the 2001st character is refused";
    EXPECT_EQ(ReportPageModel::limited(QStringLiteral("коротко"), ReportPageModel::maxDescription), "коротко");
    EXPECT_EQ(ReportPageModel::limited(QString(201, 'c'), ReportPageModel::maxContact).size(), 200);
}

namespace {

DiagnosticReport sampleReport() {
    QList<DiagnosticReport::Section> sections{
        {QStringLiteral("app"), {{QStringLiteral("version"), QStringLiteral("1.2.3")}}}};
    // Mixes both line endings and leaves the last line unterminated: two newlines, but three lines
    // to list.
    return DiagnosticReport(sections, QStringLiteral("12:00:00.000 app   first\r\n12:00:01.000 radio second\nthird"));
}

}  // namespace

TEST(ReportPageModel, CollectsPreviewsAndListsTheTailLazilyWithoutAService) {
    // QPromise cannot be copied, so the collecting function and the test share one; the test keeps
    // it to decide when collection ends.
    auto promise = std::make_shared<QPromise<DiagnosticReport>>();
    auto flow = std::make_unique<ReportFlow>(
        [promise] {
            promise->start();
            return promise->future();
        },
        std::nullopt);
    ReportPageModel model(std::move(flow));
    // Attached before the report arrives, so the change from an empty list to a filled one is
    // checked too; a broken model rule aborts the run.
    QAbstractItemModelTester tester(model.logLines(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_TRUE(model.previewSpinner());
    EXPECT_FALSE(model.canSend());
    EXPECT_TRUE(model.noService());

    promise->addResult(sampleReport());
    promise->finish();
    ASSERT_TRUE(waitUntil([&] { return model.preview(); }));
    EXPECT_TRUE(model.facts().contains("1.2.3"));
    // The summary counts the two newlines, while the list below also shows the unterminated third
    // line as a row.
    EXPECT_EQ(model.logSummary(), "2 строки, 0 КБ");
    EXPECT_FALSE(model.canSend()) << "no uploader: the button stays disabled";
    EXPECT_EQ(model.errorLine(), "");
    ReportLogModel* lines = model.logLines();
    ASSERT_EQ(lines->rowCount(), 3);
    // The carriage return before the first newline is not part of the row's text.
    EXPECT_EQ(lines->data(lines->index(0), ReportLogModel::TextRole).toString(), "12:00:00.000 app   first");
    EXPECT_EQ(lines->data(lines->index(1), ReportLogModel::TextRole).toString(), "12:00:01.000 radio second");
    EXPECT_EQ(lines->data(lines->index(2), ReportLogModel::TextRole).toString(), "third");
    // Without an uploader send does nothing, so a call that gets past the disabled button cannot
    // leave the page in the sending state.
    model.send(QString(), QString());
    EXPECT_FALSE(model.sending());
}

TEST(ReportPageModel, AFailedSendKeepsTheReportAndAllowsAnotherTry) {
    // A port that nobody listens on.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    // Read before close, because a closed server reports port 0. The system picked this port as
    // free, so connecting to it after the close is refused.
    const quint16 port = probe.serverPort();
    probe.close();
    // Declared before the uploader and the model, so it is destroyed after them; the uploader
    // holds a plain pointer to it.
    QNetworkAccessManager client;
    ReportUploader uploader(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), QByteArray(48, 'a'), &client);
    auto flow = std::make_unique<ReportFlow>([] { return readyFuture(sampleReport()); }, uploader);
    ReportPageModel model(std::move(flow));
    ASSERT_TRUE(waitUntil([&] { return model.canSend(); }));
    EXPECT_FALSE(model.noService());

    model.send(QStringLiteral("  не подключается  "), QString());
    // Checked without waiting: the stage changes inside send itself, which blocks a second send at
    // once.
    EXPECT_TRUE(model.sending());
    EXPECT_FALSE(model.canSend());
    ASSERT_TRUE(waitUntil([&] { return !model.sending(); }));
    // Only the prefix is fixed here; the reason after it is left open.
    EXPECT_TRUE(model.errorLine().startsWith("Ошибка: ")) << model.errorLine().toStdString();
    EXPECT_TRUE(model.preview());
    EXPECT_TRUE(model.canSend()) << "a failed send may be tried again";
}
