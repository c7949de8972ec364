#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// The process's local time zone set to `zone` for a scope, the machine's own restored after.
class LocalZone {
public:
    explicit LocalZone(const char* zone) : _had(qEnvironmentVariableIsSet("TZ")), _old(qgetenv("TZ")) { set(zone); }
    ~LocalZone() {
        if (_had)
            qputenv("TZ", _old);
        else
            qunsetenv("TZ");
        tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

    // Moves to another zone within the same scope.
    void set(const char* zone) {
        qputenv("TZ", zone);
        tzset();
    }

private:
    bool _had;
    QByteArray _old;
};
