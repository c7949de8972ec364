#pragma once

#include <QFile>
#include <QProcess>
#include <QString>

// Builds the database file `target` from the SQL script `name` in the fixtures folder with the
// sqlite3 command-line tool. Returns an error text, empty on success.
inline QString buildFixture(const QString& name, const QString& target) {
    QFile script(QStringLiteral(TARVOLT_FIXTURES_DIR "/") + name);
    if (!script.open(QIODevice::ReadOnly)) return QStringLiteral("no fixture ") + name;
    QProcess cli;
    cli.start(QStringLiteral(TARVOLT_SQLITE3_CLI), {QStringLiteral("-bail"), target});
    if (!cli.waitForStarted()) return QStringLiteral("sqlite3 did not start");
    cli.write(script.readAll());
    cli.closeWriteChannel();
    if (!cli.waitForFinished(30000)) return QStringLiteral("sqlite3 did not finish");
    if (cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0)
        return QString::fromUtf8(cli.readAllStandardError());
    return QString();
}
