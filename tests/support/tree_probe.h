#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// A program's accessibility tree read as a screen reader reads it, over AT-SPI, by a small Python
// program over pyatspi (tests/support/a11y_probe.py, which lists its commands): one JSON command
// and one JSON answer a line. The program must be on the accessibility bus of the session bus the
// probe is given (its accessibility bridge on: QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1).
class TreeProbe {
public:
    // Starts the probe on the program of process `pid`, with that environment (the session bus);
    // false with the reason in `error` when the probe did not start or found no such program.
    bool start(qint64 pid, QString& error,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

    ~TreeProbe();

    // The probe's answer to `command`; {"error": …} when it gave none.
    QJsonObject ask(const QJsonObject& command);

private:
    // The program may answer the probe from this thread's event loop: it keeps turning meanwhile.
    QJsonObject read();

    QProcess _process;
};
