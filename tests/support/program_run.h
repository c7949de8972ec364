#pragma once

#include <QList>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QVariant>

#include <functional>

// Helpers for tests that start the built program (or the fake radio) as a process of its own and
// look at it from outside: its files, its journal, its exit.
namespace programrun {

// A program of the build folder: "tarvolt_mesh", "fake_radio".
QString binPath(const QString& name);

// The environment of a program run in the home folder `home` (HOME and the XDG data, config and
// cache folders inside it) on the given Qt platform.
QProcessEnvironment environment(const QString& home, const QString& platform = QStringLiteral("offscreen"));

// Keeps this thread's event loop going until `done` holds; false when it still does not after
// `guardMs` (a guard against a hang, not a timing).
bool waitUntil(const std::function<bool()>& done, int guardMs);

// A value read from a database file; none while the file is missing, not yet made or locked for
// a moment by the program.
QVariant fileValue(const QString& file, const QString& sql);

// All journal files below the home folder, joined.
QString journalText(const QString& home);

// Starts the fake radio of the build with that many nodes on a free port of 127.0.0.1, with a
// channel text from one of them every `chatterSeconds` seconds when that is more than 0; its
// address ("127.0.0.1:port"), or "" when it did not come up.
QString startFakeRadio(QProcess& radio, int nodes, int chatterSeconds = 0);

// Writes what an earlier run would have left in the app database of the documents folder: the
// settings given and, with an address, a TCP connection to it (named `recentName`) as the most
// recent one. The update check is turned off: tests talk to loopback peers only.
void storeAppSettings(const QString& documents, const QList<QPair<QString, QString>>& settings,
                      const QString& recentTcp = {}, const QString& recentName = QStringLiteral("fake radio"));

// Ends a process: asked to end first, killed when it does not within five seconds.
void stop(QProcess& process);

}  // namespace programrun
