#include "app/journal_file.h"

#include "app/journal_file_error.h"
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
    const QByteArray old(JournalFile::maxBytes - 100, 'o');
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

// A flood of one frame: the file gets the line, then one line with the count at the time of the
// last repeat; the next batch counts its repeats anew in one line.
TEST_F(JournalFileTest, RepeatsFoldIntoOneCountedLinePerBatch) {
    JournalFile file(folder(), 1h);
    file.add(_line("Попытка #1"));
    for (int i = 0; i < 100000; ++i) file.add(JournalLine(_stamp.addMSecs(i), JournalKind::radio, "FromRadio notSet"));
    file.add(_line("после"));
    file.flush().waitForFinished();
    EXPECT_EQ(contents(current()),
              "2026-12-13T19:21:36.123 app   Попытка #1\n"
              "2026-12-13T19:21:36.123 radio FromRadio notSet\n"
              "2026-12-13T19:23:16.122 radio FromRadio notSet (повторено 99999 раз)\n"
              "2026-12-13T19:21:36.123 app   после\n");

    for (int i = 0; i < 3; ++i) file.add(_line("после"));
    // Another kind, or another file text, is not a repeat.
    file.add(_line("после", JournalKind::node));
    file.add(JournalLine(_stamp, JournalKind::node, "после", QString("скрыто")));
    file.flush().waitForFinished();
    EXPECT_TRUE(
        contents(current()).endsWith("2026-12-13T19:21:36.123 app   после\n"
                                     "2026-12-13T19:21:36.123 app   после (повторено 3 раза)\n"
                                     "2026-12-13T19:21:36.123 node  после\n"
                                     "2026-12-13T19:21:36.123 node  скрыто\n"));
}

// 3 MiB of the radio's log in one batch, after a file already half full: the batch is split across
// the rotations, no generation passes 1 048 576 bytes by more than its last line, and the two
// generations join without a gap.
TEST_F(JournalFileTest, BigBatchIsSplitAcrossTheRotation) {
    writeFile(current(), QByteArray(524288, 'o') + "\n");
    JournalFile file(folder(), 1h);
    qsizetype longest = 0;
    qsizetype total = 0;
    int lines = 0;
    QString lastText;
    while (total < 3 * 1048576) {
        // Cyrillic and Latin lines of different lengths: the UTF-8 surplus varies.
        const QString text = lines % 3 == 0
                                 ? QStringLiteral("DEBUG | строка %1 ").arg(lines) + QString(lines % 97, QChar(0x0436))
                                 : QStringLiteral("INFO  | line %1 ").arg(lines) + QString(lines % 211, 'x');
        const JournalLine line(_stamp, JournalKind::node, text);
        const qsizetype bytes = (line.fileLine() + "\n").toUtf8().size();
        longest = std::max(longest, bytes);
        total += bytes;
        file.add(line);
        lastText = text;
        ++lines;
    }
    file.flush().waitForFinished();
    const QByteArray older = contents(previous());
    const QByteArray newer = contents(current());
    EXPECT_LE(older.size(), 1048576 + longest);
    EXPECT_LE(newer.size(), 1048576 + longest);
    EXPECT_GT(older.size(), 1048576 - longest) << "the previous generation was filled before it rotated";
    // The last line of the batch closes the newer file; the older one ends on the line before the
    // newer one's first.
    const QList<QByteArray> newerLines = newer.split('\n');
    const QList<QByteArray> olderLines = older.split('\n');
    ASSERT_GE(newerLines.size(), 2);
    ASSERT_GE(olderLines.size(), 2);
    EXPECT_TRUE(QString::fromUtf8(newerLines.at(newerLines.size() - 2)).endsWith(lastText));
    const auto number = [](const QByteArray& fileLine) {
        const QList<QByteArray> words = fileLine.split(' ');
        return words.at(words.indexOf(QByteArray(fileLine.contains("строка") ? "строка" : "line")) + 1).toInt();
    };
    EXPECT_EQ(number(olderLines.at(olderLines.size() - 2)) + 1, number(newerLines.first()));
}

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
    file.add(_line("lost"));
    file.flush().waitForFinished();  // swallowed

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
