// What a diagnostics report says about the installed program and the computer.
#pragma once

#include <QString>

#include <chrono>
#include <optional>

struct PlatformFacts {
    QString name;
    QString version;
    // The build number (after "+" in the program's version text); none without one.
    std::optional<QString> build;
    // The operating system's family: "linux", "windows", "macos", ...
    QString platform;
    QString osVersion;
    // The device model; none on the desktop.
    std::optional<QString> device;
    // The user interface's locale as a language tag ("ru-RU").
    QString locale;
    // The current local time's offset from UTC.
    std::chrono::seconds utcOffset{0};

    // The facts of this process and computer now.
    static PlatformFacts current();
};
