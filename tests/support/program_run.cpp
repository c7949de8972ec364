/*
 * Helpers for tests that run the built programs as separate processes: they prepare a home folder
 * and its settings, start and stop processes, and look at the files a run leaves behind. Waiting
 * is done by polling with a time limit, and failures come back as empty values rather than
 * exceptions where a poll may ask too early.
 */
#include "support/program_run.h"

#include "support/quick_items.h"

#include "store/app_database.h"
#include "store/sql/database.h"
#include "store/sql/sql_connection.h"
#include "store/sql/sql_error.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

namespace programrun {

QString binPath(const QString& name) { return QDir(qEnvironmentVariable("TARVOLT_BIN_DIR")).filePath(name); }

// Starts from the test's own environment and replaces the folders. The XDG variables are set along
// with HOME because, where the machine sets them, they take precedence over it. A home of /tmp/a
// gives /tmp/a/.config.
QProcessEnvironment environment(const QString& home, const QString& platform) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    return env;
}

bool waitUntil(const std::function<bool()>& done, int guardMs) {
    return screens::waitWithin(done, std::chrono::milliseconds{guardMs});
}

// A missing file and an SQL error both give an invalid QVariant, so this can be polled before the
// program has made its tables.
QVariant fileValue(const QString& file, const QString& sql) {
    if (!QFileInfo::exists(file)) return QVariant();
    try {
        SqlConnection reader(file);
        return reader.queryValue(sql);
    } catch (const SqlError&) {
        return QVariant();
    }
}

QString journalText(const QString& home) {
    QString text;
    // Hidden is needed to descend into folders such as .local and .cache; several journals are
    // joined in no fixed order.
    QDirIterator files(home, {QStringLiteral("journal.log")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly)) text += QString::fromUtf8(file.readAll());
    }
    return text;
}

QString startFakeRadio(QProcess& radio, int nodes, int chatterSeconds) {
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--nodes"),
                          QString::number(nodes)};
    if (chatterSeconds > 0) arguments << QStringLiteral("--chatter") << QString::number(chatterSeconds);
    radio.start(binPath(QStringLiteral("fake_radio")), arguments);
    if (!radio.waitForStarted(5000)) return {};
    static const QRegularExpression listening(QStringLiteral("listening on (127\\.0\\.0\\.1:\\d+)"));
    QString address;
    waitUntil(
        [&] {
            radio.waitForReadyRead(50);
            // Peeking leaves the output in the process for the caller to read later.
            const QRegularExpressionMatch match = listening.match(QString::fromUtf8(radio.peek(4096)));
            if (match.hasMatch()) address = match.captured(1);
            return !address.isEmpty();
        },
        10000);
    return address;
}

void storeAppSettings(const QString& documents, const QList<QPair<QString, QString>>& settings,
                      const QString& recentTcp, const QString& recentName) {
    QDir().mkpath(documents);
    AppDatabase app(
        std::make_unique<Database>(AppDatabase::defaultOptions(documents + QStringLiteral("/durazodaze.sqlite"))));
    // Without an address no recent entry is made and recentName goes unused.
    if (!recentTcp.isEmpty())
        app.touchRecent(QStringLiteral("tcp"), recentTcp, recentName, std::nullopt).waitForFinished();
    for (const auto& [key, value] : settings) app.setSetting(key, value).waitForFinished();
    // Written after the caller's settings, so theirs is not the last value stored under this key.
    app.setSetting(QStringLiteral("update.autoCheck"), QStringLiteral("false")).waitForFinished();
    // Waits for the close, so the database is no longer held here when the function returns.
    app.close().waitForFinished();
}

// Asks first and kills after five seconds, so a program that reacts to the request can shut down
// in order.
void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

}  // namespace programrun
