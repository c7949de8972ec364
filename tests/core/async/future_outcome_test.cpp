/*
 * Ends futures in four ways (a value, an exception, a cancel, a dropped promise) and checks that
 * the helpers reading, watching or forwarding them report each ending alike. A table row picks the
 * ending, pending() makes a running future with a function that ends it, and the tests compare the
 * reported value and failure text with the row. Watching helpers answer through the event loop, so
 * those tests must run it before they look. The later tests cover ready-made futures and the
 * wording of failures, for the user and for the journal.
 */
#include "core/async/future_outcome.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QException>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

// How the operation behind a future ends.
enum class Ending { value, exception, cancelled, dropped };

struct Case {
    // Also becomes the test's name once all but letters and digits are removed, so names must
    // still differ after that.
    const char* name;
    Ending ending;
    bool hasValue;
    const char* failure;  // what() of the reported failure; nullptr for none
};

// The four endings, each told the same way by every helper.
const Case kCases[] = {
    {"finished with a value", Ending::value, true, nullptr},
    {"failed with an exception", Ending::exception, false, "диск полон"},
    {"cancelled", Ending::cancelled, false, "операция прервана"},
    {"promise dropped", Ending::dropped, false, "операция прервана"},
};

// A future of T that is still running; `end` makes it end the case's way.
template <typename T>
struct Pending {
    QFuture<T> future;
    // Call it at most once: it empties the optional holding the promise, and a second call would
    // dereference that empty optional.
    std::function<void()> end;
};

template <typename T>
Pending<T> pending(Ending ending) {
    // QPromise can only be moved while std::function needs a copyable callable, hence the shared
    // pointer. The optional lets `end` destroy the promise at a chosen moment, even though the
    // lambda holding it lives on.
    auto promise = std::make_shared<std::optional<QPromise<T>>>(std::in_place);
    (*promise)->start();
    Pending<T> result{(*promise)->future(), {}};
    result.end = [promise, ending] {
        QPromise<T>& p = **promise;
        switch (ending) {
            case Ending::value:
                // QPromise<void> has no addResult, so for void this ending is a bare finish.
                if constexpr (!std::is_void_v<T>) p.addResult(T(42));
                p.finish();
                break;
            case Ending::exception:
                p.setException(std::make_exception_ptr(std::runtime_error("диск полон")));
                p.finish();
                break;
            case Ending::cancelled:
                // QPromise has no cancel of its own; a future taken from it cancels the state they
                // share. The finish that follows is still needed for the future to count as
                // finished.
                p.future().cancel();
                p.finish();
                break;
            case Ending::dropped:
                // Nothing to do here: the reset below runs QPromise's destructor, which cancels
                // and finishes a future left unfinished.
                break;
        }
        promise->reset();  // a dropped promise is destroyed unfinished
    };
    return result;
}

// No failure gives an empty string, which equals what expectedFailure makes of a nullptr text, so
// one comparison serves all the endings.
QString whatOf(const std::exception_ptr& failure) { return failure ? failureMessage(failure) : QString(); }

QString expectedFailure(const Case& c) { return c.failure ? QString::fromUtf8(c.failure) : QString(); }

class FutureOutcomeTest : public ::testing::TestWithParam<Case> {};

TEST_P(FutureOutcomeTest, FailureOfAndResultOfFollowTheOneRule) {
    const Case& c = GetParam();
    Pending<int> valued = pending<int>(c.ending);
    valued.end();
    EXPECT_EQ(whatOf(failureOf(valued.future)), expectedFailure(c));
    if (c.hasValue) {
        EXPECT_EQ(resultOf(valued.future), 42);
    } else {
        // Any type will do, since it differs by row: the exception ending stores a
        // std::runtime_error, while the other two have no stored exception to rethrow.
        EXPECT_ANY_THROW(resultOf(valued.future));
    }

    Pending<void> plain = pending<void>(c.ending);
    plain.end();
    EXPECT_EQ(whatOf(failureOf(plain.future)), expectedFailure(c));
}

TEST_P(FutureOutcomeTest, OnOutcomeReportsOnceOnTheEventLoop) {
    const Case& c = GetParam();
    QObject receiver;
    Pending<int> op = pending<int>(c.ending);
    int calls = 0;
    std::optional<int> value;
    QString failure;
    // The callback writes to locals by reference, so they must outlive the wait below.
    onOutcome(op.future, &receiver, [&](std::optional<int> v, const std::exception_ptr& f) {
        ++calls;
        value = v;
        failure = whatOf(f);
    });
    op.end();
    EXPECT_EQ(calls, 0) << "never called from inside the code that ends the operation";
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 2000));
    // One more pass of the event loop, so that a second report, if one were queued, would be
    // counted before the check for exactly one.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(value.has_value(), c.hasValue);
    if (c.hasValue) {
        EXPECT_EQ(*value, 42);
    }
    EXPECT_EQ(failure, expectedFailure(c));

    Pending<void> plain = pending<void>(c.ending);
    int plainCalls = 0;
    QString plainFailure;
    // For a void future the callback gets the failure alone, as there is no value to hand over.
    onOutcome(plain.future, &receiver, [&](const std::exception_ptr& f) {
        ++plainCalls;
        plainFailure = whatOf(f);
    });
    plain.end();
    ASSERT_TRUE(QTest::qWaitFor([&] { return plainCalls > 0; }, 2000));
    EXPECT_EQ(plainFailure, expectedFailure(c));
}

TEST_P(FutureOutcomeTest, ForwardOutcomeCarriesTheEnding) {
    const Case& c = GetParam();
    Pending<int> op = pending<int>(c.ending);
    op.end();
    QPromise<int> to;
    to.start();
    // The operation has already ended, so the target is read right after this call without running
    // the event loop.
    forwardOutcome(op.future, to);
    EXPECT_EQ(whatOf(failureOf(to.future())), expectedFailure(c));
    if (c.hasValue) {
        EXPECT_EQ(to.future().result(), 42);
    }
}

TEST_P(FutureOutcomeTest, NothingReachesAReceiverDestroyedFirst) {
    const Case& c = GetParam();
    auto receiver = std::make_unique<QObject>();
    Pending<int> op = pending<int>(c.ending);
    int calls = 0;
    onOutcome(op.future, receiver.get(), [&](std::optional<int>, const std::exception_ptr&) { ++calls; });
    whenFinished(op.future, receiver.get(), [&](const QFuture<int>&) { ++calls; });
    // The receiver must go after both callbacks are attached and before the operation ends; in
    // another order the test would not show that destroying it silences them.
    receiver.reset();
    op.end();
    // Wait on a second watcher of the same future, so the first ones would have been told.
    QObject witness;
    bool told = false;
    // Attached after the future has ended: a late watcher is still told, again through the event
    // loop.
    whenFinished(op.future, &witness, [&](const QFuture<int>&) { told = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return told; }, 2000));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}

INSTANTIATE_TEST_SUITE_P(Endings, FutureOutcomeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             // Test names may not hold spaces, so "promise dropped" becomes
                             // "promisedropped". The cast to unsigned char matters because
                             // std::isalnum is undefined for negative values.
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

TEST(ReadyFutures, AreFinishedWhenMade) {
    EXPECT_TRUE(readyFuture().isFinished());
    EXPECT_EQ(failureOf(readyFuture()), nullptr);
    EXPECT_EQ(resultOf(readyFuture(QStringLiteral("да"))), QStringLiteral("да"));
    const QFuture<int> failed = failedFuture<int>(std::invalid_argument("плохой ввод"));
    EXPECT_EQ(whatOf(failureOf(failed)), QStringLiteral("плохой ввод"));
    // The stored exception comes back with its own type, not cut down to a base class.
    EXPECT_THROW(resultOf(failed), std::invalid_argument);
}

// Finished, but with neither a result nor an exception nor a cancel: asking for the value must
// throw rather than read a result that isn't there.
TEST(ReadyFutures, AFinishedPromiseWithoutItsValueIsInterrupted) {
    QPromise<int> promise;
    promise.start();
    promise.finish();
    EXPECT_EQ(whatOf(failureOf(promise.future())), QStringLiteral("операция прервана"));
    EXPECT_THROW(resultOf(promise.future()), OperationInterrupted);
}

}  // namespace

namespace {

// An error of the program's own kind: a QException carrying its text as what().
class WordedError : public QException {
public:
    explicit WordedError(QByteArray text) : _text(std::move(text)) {}
    // The pointer is into _text, so it holds only while this exception object lives.
    const char* what() const noexcept override { return _text.constData(); }
    // Both raise and clone must be overridden: QException's own versions throw and copy only the
    // base part, which would lose the type and the text.
    void raise() const override { throw *this; }
    WordedError* clone() const override { return new WordedError(*this); }

private:
    QByteArray _text;
};

struct WordingCase {
    const char* name;
    std::exception_ptr failure;
    QString text;
};

// One wording of a failure for every screen, journal line and log.
TEST(FailureMessage, EveryKindOfFailureHasOneWording) {
    // The int 42 has no what() to take a text from, so it stands for the fallback wording; a null
    // failure gives an empty string.
    const WordingCase cases[] = {
        {"no failure", nullptr, QString()},
        {"a standard error", std::make_exception_ptr(std::runtime_error("диск полон")), "диск полон"},
        {"the program's own error", std::make_exception_ptr(WordedError("Нет соединения с нодой")),
         "Нет соединения с нодой"},
        {"an interruption", std::make_exception_ptr(OperationInterrupted()), "операция прервана"},
        {"not an exception", std::make_exception_ptr(42), "неизвестная ошибка"},
    };
    for (const WordingCase& c : cases) EXPECT_EQ(failureMessage(c.failure), c.text) << c.name;
}

// A failure with a sentence for the user: toasts and pages show the sentence, the journal its
// raw text.
class ExplainedError : public std::runtime_error, public ExplainedFailure {
public:
    // The raw text reaches what(), which failureDetail returns; failureMessage prefers the
    // sentence from userMessage.
    ExplainedError() : std::runtime_error("disk I/O error") {}
    QString userMessage() const override { return QStringLiteral("Файл базы данных недоступен."); }
};

TEST(FailureMessage, AnExplainedFailureShowsItsSentenceAndJournalsItsText) {
    const std::exception_ptr failure = std::make_exception_ptr(ExplainedError());
    EXPECT_EQ(failureMessage(failure), QStringLiteral("Файл базы данных недоступен."));
    EXPECT_EQ(failureDetail(failure), QStringLiteral("disk I/O error"));
    // Without a sentence for the user, the detail is the same text failureMessage gives: what(),
    // the fallback for a non-exception, or nothing for null.
    EXPECT_EQ(failureDetail(std::make_exception_ptr(std::runtime_error("диск полон"))), QStringLiteral("диск полон"));
    EXPECT_EQ(failureDetail(std::make_exception_ptr(42)), QStringLiteral("неизвестная ошибка"));
    EXPECT_EQ(failureDetail(nullptr), QString());
}

}  // namespace
