#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <optional>

// The parts of a DNS message that multicast DNS service discovery needs: questions out,
// PTR, SRV, TXT, A and AAAA records in. Parsing takes untrusted bytes from the network: every
// length and compression pointer is checked, and a malformed message gives nothing.
class DnsMessage {
public:
    // A domain name as its labels, e.g. {"_durazodaze", "_tcp", "local"}.
    using Name = QList<QByteArray>;

    enum Type : quint16 { typeA = 1, typePtr = 12, typeTxt = 16, typeAaaa = 28, typeSrv = 33, typeAny = 255 };

    struct Question {
        Name name;
        quint16 type = typePtr;
    };

    struct Record {
        Name name;
        quint16 type = 0;
        bool cacheFlush = false;
        quint32 ttl = 0;
        Name target;              // PTR and SRV
        quint16 port = 0;         // SRV
        QList<QByteArray> texts;  // TXT
        QHostAddress address;     // A and AAAA
    };

    quint16 id = 0;
    bool isResponse = false;
    int responseCode = 0;
    QList<Question> questions;
    QList<Record> records;  // answers, authority and additional records together

    // A standard query (id 0, no flags) for the questions, class IN.
    static QByteArray encodeQuery(const QList<Question>& questions);
    static std::optional<DnsMessage> parse(const QByteArray& bytes);

    static Name nameFromText(const QString& dotted);
    // The labels joined by "." (no trailing dot), each decoded as UTF-8.
    static QString nameText(const Name& name);
    // Names compare ignoring ASCII case.
    static bool sameName(const Name& a, const Name& b);
    // The name's key for hashing: lower-case text.
    static QString nameKey(const Name& name);
};
