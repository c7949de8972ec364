#include "app/journal_file.h"

#include "app/journal_file_error.h"
#include "core/async/future_outcome.h"
#include "core/radio/frame_description.h"
#include "core/radio/journal.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <chrono>

#ifdef Q_OS_UNIX
#include <sys/resource.h>

#include <csignal>
#endif

using namespace std::chrono_literals;

namespace {

const QDateTime _stamp(QDate(2026, 12, 13), QTime(19, 21, 36, 123));
// "2026-12-13T19:21:36.123 app   " before the text, "\n" after it.
constexpr int _framing = 31;

JournalLine _line(const QString& text, JournalKind kind = JournalKind::app) { return JournalLine(_stamp, kind, text); }

// A line whose file form with its line break is exactly `units` UTF-16 units long.
JournalLine _lineOfUnits(int units, QChar fill = QLatin1Char('x')) { return _line(QString(units - _framing, fill)); }

class JournalFileTest : public TempDirTest {
protected:
    QString folder() const { return path("support/logs"); }
    QString current() const { return folder() + "/journal.log"; }
    QString previous() const { return folder() + "/journal.1.log"; }

    static QByteArray contents(const QString& file) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll();
    }
    static void writeFile(const QString& file, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
};

TEST_F(JournalFileTest, LinesWaitForTheDelayThenLandTogether) {
    JournalFile file(folder(), 30ms);
    file.add(_line("first"));
    EXPECT_TRUE(file.flushPending());
    file.add(_line("second", JournalKind::radio));
    file.add(_line("третья", JournalKind::node));
    EXPECT_FALSE(QFile::exists(current()));  // nothing touches the disk before the delay

    QTRY_VERIFY_WITH_TIMEOUT(!file.flushPending(), 5000);
    file.flush().waitForFinished();
    EXPECT_EQ(QString::fromUtf8(contents(current())),
              "2026-12-13T19:21:36.123 app   first\n"
              "2026-12-13T19:21:36.123 radio second\n"
              "2026-12-13T19:21:36.123 node  третья\n");

    // A later line gets a delay of its own.
    file.add(_line("fourth", JournalKind::error));
    EXPECT_TRUE(file.flushPending());
    QTRY_VERIFY_WITH_TIMEOUT(!file.flushPending(), 5000);
    file.flush().waitForFinished();
    EXPECT_TRUE(contents(current()).endsWith("2026-12-13T19:21:36.123 error fourth\n"));
    EXPECT_EQ(contents(current()).count('\n'), 4);
}

TEST_F(JournalFileTest, TheFileIsReadableByItsOwnerOnly) {
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto mode = [](const QString& file) {
        return QFile::permissions(file) & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                           QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    };
    {
        JournalFile file(folder(), 1h);
        file.add(_line("made now"));
        file.flush().waitForFinished();
        EXPECT_EQ(mode(current()), ownerOnly);
    }
    // A journal an older run left readable by everyone is closed to others at the next write, and
    // the generation it rotates into stays so; so is an older previous generation, though no
    // rotation touches it.
    ASSERT_TRUE(QFile::setPermissions(current(), ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    writeFile(previous(), "older generation\n");
    ASSERT_TRUE(QFile::setPermissions(previous(), ownerOnly | QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                      QFileDevice::ReadOther | QFileDevice::WriteOther));
    JournalFile file(folder(), 1h);
    file.add(_line("next run"));
    file.flush().waitForFinished();
    EXPECT_EQ(mode(current()), ownerOnly);
    EXPECT_EQ(mode(previous()), ownerOnly);
    EXPECT_EQ(contents(previous()), "older generation\n");
    file.add(_lineOfUnits(int(JournalFile::maxBytes)));
    file.flush().waitForFinished();
    ASSERT_TRUE(QFile::exists(previous()));
    EXPECT_EQ(mode(previous()), ownerOnly);
    EXPECT_EQ(mode(current()), ownerOnly);

    // An open journal of an older run that the first batch of this run rotates: it takes the
    // owner-only mode with it, though nothing is written into it after the rotation.
    QDir(folder()).removeRecursively();
    writeFile(current(), "older run\n");
    ASSERT_TRUE(QFile::setPermissions(current(), ownerOnly | QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                     QFileDevice::ReadOther | QFileDevice::WriteOther));
    JournalFile next(folder(), 1h);
    next.add(_lineOfUnits(int(JournalFile::maxBytes)));
    next.flush().waitForFinished();
    EXPECT_EQ(contents(previous()), "older run\n");
    EXPECT_EQ(mode(previous()), ownerOnly);
}

TEST_F(JournalFileTest, FlushWritesNowAndCancelsTheScheduledFlush) {
    JournalFile file(folder(), 1h);
    file.add(_line("a"));
    file.add(_line("b"));
    file.flush().waitForFinished();
    EXPECT_FALSE(file.flushPending());
    EXPECT_EQ(contents(current()), "2026-12-13T19:21:36.123 app   a\n2026-12-13T19:21:36.123 app   b\n");

    // Batches keep their order and nothing is written twice.
    file.add(_line("c"));
    file.flush();
    file.add(_line("d"));
    file.flush().waitForFinished();
    EXPECT_EQ(contents(current()).count('\n'), 4);
    EXPECT_TRUE(contents(current()).endsWith("app   c\n2026-12-13T19:21:36.123 app   d\n"));
}

TEST_F(JournalFileTest, EmptyFlushWritesNothingAndWaitsForQueuedWrites) {
    JournalFile file(folder(), 1h);
    QFuture<void> idle = file.flush();
    idle.waitForFinished();
    EXPECT_FALSE(QDir(folder()).exists());  // nothing touched the disk

    for (int i = 0; i < 200; ++i) {
        file.add(_line(QString::number(i)));
        file.flush();
    }
    file.flush().waitForFinished();  // nothing new: waits for the 200 queued writes
    EXPECT_EQ(contents(current()).count('\n'), 200);
    EXPECT_TRUE(contents(current()).endsWith("app   199\n"));
}

TEST_F(JournalFileTest, RotationCountsTheBatchInUtf16Units) {
    const QByteArray old = QByteArray(JournalFile::maxBytes - 101, 'o') + "\n";
    struct Case {
        const char* name;
        JournalLine batch;
        bool rotates;
    };
    const Case cases[] = {
        {"100 units, Cyrillic: appended though longer in UTF-8", _lineOfUnits(100, QChar(0x0436)), false},
        {"100 units", _lineOfUnits(100), false},
        {"101 units", _lineOfUnits(101), true},
    };
    for (const auto& c : cases) {
        QDir(folder()).removeRecursively();
        writeFile(current(), old);
        writeFile(previous(), "older generation\n");
        JournalFile file(folder(), 1h);
        file.add(c.batch);
        file.flush().waitForFinished();
        const QByteArray batch = (c.batch.fileLine() + "\n").toUtf8();
        if (c.rotates) {
            EXPECT_EQ(contents(previous()), old) << c.name;  // the earlier journal.1.log is replaced
            EXPECT_EQ(contents(current()), batch) << c.name;
        } else {
            EXPECT_EQ(contents(previous()), "older generation\n") << c.name;
            EXPECT_EQ(contents(current()), old + batch) << c.name;
        }
    }
}

TEST_F(JournalFileTest, BatchLargerThanTheLimitGoesWholeIntoAFreshFile) {
    JournalFile file(folder(), 1h);
    const JournalLine huge = _lineOfUnits(JournalFile::maxBytes + 10);
    file.add(huge);
    file.flush().waitForFinished();
    EXPECT_FALSE(QFile::exists(previous()));
    EXPECT_EQ(QFileInfo(current()).size(), JournalFile::maxBytes + 10);
}

// A flood of one frame: the file gets every line as it came, and the two generations still keep
// to the limit, the older batches going out with the rotations.
TEST_F(JournalFileTest, ARepeatedLineIsWrittenEachTimeWithinTheLimit) {
    JournalFile file(folder(), 1h);
    constexpr int batches = 10;
    constexpr int perBatch = 10000;
    for (int b = 0; b < batches; ++b) {
        for (int i = 0; i < perBatch; ++i)
            file.add(JournalLine(_stamp.addMSecs(b * perBatch + i), JournalKind::radio, "FromRadio notSet"));
        ignoreOutcome(file.flush());
    }
    file.flush().waitForFinished();

    // 47 bytes a line, 470000 a batch: two batches fit into a generation, a third rotates it.
    const QByteArray line = (_line("FromRadio notSet", JournalKind::radio).fileLine() + "\n").toUtf8();
    ASSERT_EQ(line.size(), 47);
    for (const QString& generation : {previous(), current()}) {
        const QByteArray bytes = contents(generation);
        EXPECT_LE(bytes.size(), JournalFile::maxBytes) << generation.toStdString();
        const QList<QByteArray> lines = bytes.split('\n');
        ASSERT_EQ(lines.size(), 2 * perBatch + 1) << generation.toStdString();  // and the end after the last
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            ASSERT_TRUE(lines[i].endsWith(" radio FromRadio notSet")) << i << ": " << lines[i].toStdString();
    }
    EXPECT_TRUE(
        contents(previous())
            .startsWith(
                (JournalLine(_stamp.addMSecs(6 * perBatch), JournalKind::radio, "FromRadio notSet").fileLine() + "\n")
                    .toUtf8()));
    EXPECT_TRUE(contents(current()).endsWith(
        (JournalLine(_stamp.addMSecs(batches * perBatch - 1), JournalKind::radio, "FromRadio notSet").fileLine() + "\n")
            .toUtf8()));
}

// Rotation is decided once for the whole batch: a batch of many lines that passes the limit goes
// whole into the new file, one that does not is appended whole, even when its UTF-8 form passes it.
TEST_F(JournalFileTest, RotationIsDecidedOncePerBatchOfManyLines) {
    // 150 bytes short of the limit, its last line ended.
    const QByteArray old = QByteArray(JournalFile::maxBytes - 151, 'o') + "\n";
    struct Case {
        const char* name;
        QList<int> lineUnits;  // the batch's lines, each this many UTF-16 units with its line break
        QChar fill;
        bool rotates;
    };
    const Case cases[] = {
        {"three lines, 150 units in all", {60, 50, 40}, QLatin1Char('x'), false},
        {"three lines, 150 units in all, Cyrillic", {60, 50, 40}, QChar(0x0436), false},
        {"three lines, 151 units in all: the first ones would still fit", {60, 50, 41}, QLatin1Char('x'), true},
        {"many lines, far over the limit", QList<int>(30000, 60), QLatin1Char('x'), true},
    };
    for (const auto& c : cases) {
        QDir(folder()).removeRecursively();
        writeFile(current(), old);
        writeFile(previous(), "older generation\n");
        JournalFile file(folder(), 1h);
        QByteArray batch;
        for (int i = 0; i < c.lineUnits.size(); ++i) {
            // Lines that differ, so that none folds into a repeat.
            const JournalLine line = _lineOfUnits(c.lineUnits.at(i) - 6, c.fill);
            const JournalLine numbered(line.time(), line.kind(),
                                       line.fileText() + QStringLiteral(" %1").arg(i, 5, 10, QLatin1Char('0')));
            file.add(numbered);
            batch += (numbered.fileLine() + "\n").toUtf8();
        }
        file.flush().waitForFinished();
        if (c.rotates) {
            EXPECT_EQ(contents(previous()), old) << c.name;  // the earlier journal.1.log is replaced
            EXPECT_EQ(contents(current()), batch) << c.name;
        } else {
            EXPECT_EQ(contents(previous()), "older generation\n") << c.name;
            EXPECT_EQ(contents(current()), old + batch) << c.name;
        }
    }
}

// "journal.log" and "journal.1.log" made links to two files of the user before a start: neither
// file gets a byte or a changed mode; the links are replaced by the journal's own file (the
// previous generation's link is removed), and the journal is told so once.
TEST_F(JournalFileTest, LinksAreReplacedNeverWrittenThrough) {
    const QByteArray mine(180, 'u');
    const QString first = path("user/notes.txt");
    const QString second = path("user/diary.txt");
    writeFile(first, mine);
    writeFile(second, "diary\n");
    const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                          QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    ASSERT_TRUE(QFile::setPermissions(first, open));
    ASSERT_TRUE(QFile::setPermissions(second, open));
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_TRUE(QFile::link(first, current()));
    ASSERT_TRUE(QFile::link(second, previous()));

    JournalFile file(folder(), 1h);
    QStringList problems;
    QObject::connect(&file, &JournalFile::problem, [&problems](const QString& text) { problems << text; });
    file.add(_line("Запуск приложения"));
    file.flush().waitForFinished();

    EXPECT_EQ(contents(first), mine);
    EXPECT_EQ(contents(second), "diary\n");
    EXPECT_EQ(QFile::permissions(first) & open, open);
    EXPECT_EQ(QFile::permissions(second) & open, open);
    EXPECT_FALSE(QFileInfo(current()).isSymLink());
    EXPECT_EQ(contents(current()), "2026-12-13T19:21:36.123 app   Запуск приложения\n");
    EXPECT_EQ(QFile::permissions(current()) & open, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_FALSE(QFileInfo::exists(previous()) || QFileInfo(previous()).isSymLink());
    QTRY_COMPARE_WITH_TIMEOUT(problems.size(), 2, 5000);
    EXPECT_TRUE(problems.at(0).contains("journal.log") && problems.at(0).contains("ссылкой"))
        << problems.at(0).toStdString();
    EXPECT_TRUE(problems.at(1).contains("journal.1.log")) << problems.at(1).toStdString();

    // A link made again during the run is replaced again, and not told twice.
    ASSERT_TRUE(QFile::remove(current()));
    ASSERT_TRUE(QFile::link(first, current()));
    file.add(_line("снова"));
    file.flush().waitForFinished();
    EXPECT_EQ(contents(first), mine);
    EXPECT_EQ(contents(current()), "2026-12-13T19:21:36.123 app   снова\n");
    QCoreApplication::processEvents();
    EXPECT_EQ(problems.size(), 2);

    // What a link at the previous generation points to is not read into a report.
    ASSERT_TRUE(QFile::link(second, previous()));
    EXPECT_EQ(file.readAll().result(), "2026-12-13T19:21:36.123 app   снова\n");
}

#ifdef Q_OS_UNIX
// The files' size limit of the process stands in for a full disk: the write stops in the middle of
// the batch. What got in is taken out again, so the next batch starts on a line of its own.
TEST_F(JournalFileTest, BatchThatDoesNotFitLeavesNoPartOfItself) {
    JournalFile file(folder(), 1h);
    file.add(_line("before"));
    file.flush().waitForFinished();
    const QByteArray before = contents(current());

    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = rlim_t(before.size() + 20);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    file.add(_line("this batch is longer than the room left on the disk"));
    file.add(_line("and has a second line"));
    file.flush().waitForFinished();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(contents(current()), before);

    file.add(_line("after"));
    file.flush().waitForFinished();
    EXPECT_EQ(contents(current()), before + "2026-12-13T19:21:36.123 app   after\n");
}

// A file that an earlier run left in the middle of a line: the next batch starts on a new line.
TEST_F(JournalFileTest, BatchAfterAnUnfinishedLineStartsOnANewLine) {
    writeFile(current(), "2026-12-13T19:21:36.123 app   cut sh");
    JournalFile file(folder(), 1h);
    file.add(_line("next"));
    file.flush().waitForFinished();
    EXPECT_EQ(contents(current()), "2026-12-13T19:21:36.123 app   cut sh\n2026-12-13T19:21:36.123 app   next\n");
}
#endif

TEST_F(JournalFileTest, ReadAllAnswersOlderGenerationFirst) {
    JournalFile file(folder(), 1h);
    EXPECT_EQ(file.readAll().result(), "");

    writeFile(current(), QByteArray(JournalFile::maxBytes - 40, 'o') + "\n");
    file.add(_lineOfUnits(60));  // rotates
    file.add(_line("после"));    // pending until readAll flushes
    const QString all = file.readAll().result();
    const QString expected = QString(JournalFile::maxBytes - 40, QLatin1Char('o')) + "\n" +
                             _lineOfUnits(60).fileLine() + "\n" + _line("после").fileLine() + "\n";
    EXPECT_EQ(all, expected);
    EXPECT_FALSE(file.flushPending());
}

TEST_F(JournalFileTest, ReadAllReportsAnUnreadableFile) {
    JournalFile file(folder(), 1h);
    ASSERT_TRUE(QDir().mkpath(current()));  // a folder where the file should be
    QFuture<QString> answer = file.readAll();
    try {
        answer.waitForFinished();
        answer.result();
        FAIL() << "readAll succeeded";
    } catch (const JournalFileError& error) {
        EXPECT_TRUE(error.text().startsWith("не удалось прочитать ")) << error.text().toStdString();
        EXPECT_TRUE(error.text().contains("journal.log"));
    }
}

TEST_F(JournalFileTest, FailedBatchIsLostAndTheNextOneIsWritten) {
    JournalFile file(folder(), 1h);
    ASSERT_TRUE(QDir().mkpath(current()));  // appending fails while this folder is in the way
    QStringList problems;
    QObject::connect(&file, &JournalFile::problem, [&problems](const QString& text) { problems << text; });
    file.add(_line("lost"));
    file.flush().waitForFinished();  // swallowed
    QTRY_COMPARE_WITH_TIMEOUT(problems.size(), 1, 5000);
    EXPECT_TRUE(problems.first().contains("не обычный файл")) << problems.first().toStdString();

    ASSERT_TRUE(QDir(current()).removeRecursively());
    file.add(_line("kept"));
    file.flush().waitForFinished();
    EXPECT_EQ(contents(current()), "2026-12-13T19:21:36.123 app   kept\n");
}

TEST_F(JournalFileTest, UnusableFolderIsSwallowed) {
    writeFile(path("blocker"), "a file, not a folder");
    JournalFile file(path("blocker/logs"), 1h);
    file.add(_line("x"));
    file.flush().waitForFinished();
    EXPECT_EQ(file.readAll().result(), "");
}

TEST_F(JournalFileTest, OrderlyExitWritesPendingLines) {
    JournalFile file(folder(), 1h);
    file.add(_line("bye"));
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    EXPECT_FALSE(file.flushPending());
    EXPECT_EQ(contents(current()), "2026-12-13T19:21:36.123 app   bye\n");
}

TEST_F(JournalFileTest, ReceivedTextIsShownOnScreenAndHiddenInTheFile) {
    JournalFile file(folder(), 1h);
    Journal journal;
    journal.setSink([&file](const JournalLine& line) { file.add(line); });

    durazodaze::FromRadio frame;
    auto* packet = frame.mutable_packet();
    packet->set_from(0xa1b2c3d4);
    packet->set_to(0xFFFFFFFF);
    packet->set_rx_rssi(-97);
    packet->mutable_decoded()->set_portnum(durazodaze::TEXT_MESSAGE_APP);
    packet->mutable_decoded()->set_payload("привет");
    journal.add(JournalKind::radio, describeFromRadio(frame), describeFromRadio(frame, true));
    journal.fileOnly("база нод: 150 записей");
    journal.add(JournalKind::app, "только на экране", std::nullopt, false);

    ASSERT_EQ(journal.lines().size(), 2);
    EXPECT_EQ(journal.lines()[0].text(), "!a1b2c3d4 → ^all TEXT_MESSAGE_APP: привет rssi -97");
    const QString written = file.readAll().result();
    const QStringList lines = written.split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(" radio !a1b2c3d4 → ^all TEXT_MESSAGE_APP (текст, 12 байт) rssi -97"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" radio база нод: 150 записей"));
    EXPECT_EQ(lines[2], "");
    EXPECT_FALSE(written.contains("привет"));
}

TEST_F(JournalFileTest, DefaultDelaySmoke) {
    JournalFile file(folder());
    EXPECT_TRUE(JournalFile::defaultFolder().endsWith("/logs"));
    file.add(_line("real time"));
    // The flush waits its default delay: the file is written no sooner.
    const QDeadlineTimer earliest(1500);
    EXPECT_FALSE(QFile::exists(current()));
    QTRY_VERIFY_WITH_TIMEOUT(!file.flushPending(), 30000);
    EXPECT_TRUE(earliest.hasExpired()) << "flushed before its delay";
    file.flush().waitForFinished();
    EXPECT_EQ(contents(current()), "2026-12-13T19:21:36.123 app   real time\n");
}

}  // namespace
