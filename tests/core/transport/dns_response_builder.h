/*
 * Declares a chainable builder: each record method returns the builder itself, and build() reads
 * the collected records without changing them.
 */
#pragma once

#include "core/transport/dns_message.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

// Builds multicast DNS answers for tests (no name compression).
class DnsResponseBuilder {
public:
    DnsResponseBuilder& ptr(const QString& name, const QString& target, quint32 ttl = 4500);
    DnsResponseBuilder& srv(const QString& name, const QString& target, quint16 port, quint32 ttl = 120);
    DnsResponseBuilder& txt(const QString& name, const QList<QByteArray>& texts, quint32 ttl = 4500);
    DnsResponseBuilder& a(const QString& name, const QString& address, quint32 ttl = 120, bool cacheFlush = true);

    QByteArray build() const;

private:
    void _record(const QString& name, quint16 type, quint32 ttl, const QByteArray& data, bool cacheFlush = false);

    // Goes up by one for each record appended to _records; build() writes it into the header, so
    // the two must change together.
    int _count = 0;
    QByteArray _records;
};
