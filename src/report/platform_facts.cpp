/*
 * Gathers the facts from Qt at the moment of the call. The name and version come from
 * QCoreApplication, so the program has to set them there first. The device field is not filled in
 * here and stays none.
 */
#include "report/platform_facts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QSysInfo>

namespace {

QString operatingSystem() {
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("linux");
#else
    return QSysInfo::kernelType();
#endif
}

}  // namespace

PlatformFacts PlatformFacts::current() {
    PlatformFacts facts;
    facts.name = QCoreApplication::applicationName();
    const QString version = QCoreApplication::applicationVersion();
    const qsizetype plus = version.indexOf(u'+');
    facts.version = plus < 0 ? version : version.left(plus);
    // "1.4.0+57" gives version "1.4.0" and build "57"; with nothing after the plus, as in
    // "1.4.0+", the build stays none.
    if (plus >= 0 && plus + 1 < version.size()) facts.build = version.mid(plus + 1);
    facts.platform = operatingSystem();
    facts.osVersion = QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() + u' ' +
                      QSysInfo::kernelVersion() + u')';
    // The system's, not the application's own (English, United States, for Qt's texts).
    facts.locale = QLocale::system().name().replace(u'_', u'-');
    // The offset in force now, daylight saving time included: three hours ahead of UTC is 10800 s.
    facts.utcOffset = std::chrono::seconds(QDateTime::currentDateTime().offsetFromUtc());
    return facts;
}
