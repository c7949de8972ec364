/*
 * Runs the Python probe as a child process and exchanges one line of JSON each way over its pipes.
 * A successful start() comes before any ask(), because it consumes the greeting the probe sends
 * unprompted. From then on an answer belongs to its command by order alone, so commands must not
 * overlap.
 */
#include "support/tree_probe.h"

#include "support/quick_items.h"

#include <QDir>
#include <QJsonDocument>

bool TreeProbe::start(qint64 pid, QString& error, const QProcessEnvironment& environment) {
    const QString script = QDir(qEnvironmentVariable("TARVOLT_SOURCE_DIR")).filePath("tests/support/a11y_probe.py");
    // Debian's Python: pyatspi and the Atspi bindings are its packages.
    _process.setProcessEnvironment(environment);
    _process.start(QStringLiteral("/usr/bin/python3"), {script, QString::number(pid)});
    if (!_process.waitForStarted(30000)) {
        error = QStringLiteral("python3 did not start: ") + _process.errorString();
        return false;
    }
    const QJsonObject hello = read();
    if (!hello.value("ready").toBool()) {
        error = QStringLiteral("the probe found no program on the accessibility bus: ") +
                QString::fromUtf8(QJsonDocument(hello).toJson(QJsonDocument::Compact)) + " " +
                QString::fromUtf8(_process.readAllStandardError());
        return false;
    }
    return true;
}

TreeProbe::~TreeProbe() {
    if (_process.state() == QProcess::Running) {
        ask({{"cmd", "quit"}});
        if (!_process.waitForFinished(10000)) _process.kill();
    }
}

QJsonObject TreeProbe::ask(const QJsonObject& command) {
    _process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    return read();
}

QJsonObject TreeProbe::read() {
    if (!screens::waitFor([&] { return _process.canReadLine() || _process.state() != QProcess::Running; }, 120))
        return {{"error", "the probe did not answer"}};
    // Output is tested before the process state is blamed, so a last line from a probe that has
    // already ended is still returned.
    if (!_process.canReadLine())
        return {{"error", "the probe ended: " + QString::fromUtf8(_process.readAllStandardError())}};
    // A line that is not a JSON object yields an empty object, without an "error" key.
    return QJsonDocument::fromJson(_process.readLine()).object();
}
