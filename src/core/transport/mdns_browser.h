#pragma once

#include "core/transport/dns_message.h"
#include "core/transport/dns_sd_browser.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QStringList>

#include <chrono>
#include <functional>

class QTimer;
class QUdpSocket;

// A DNS-SD browser of its own over multicast DNS (UDP to 224.0.0.251:5353), the same on every
// system. It asks for the service type's PTR records, then for the SRV, TXT and A records of
// what it finds, keeps every record for its time to live (asking again at 80 % of it), drops
// records that are withdrawn, and asks for the type again at growing intervals.
//
// It listens on port 5353 (shared with any responder on the machine) to hear multicast
// answers and announcements; when that port cannot be had it asks from a port of its own, to
// which responders answer directly.
class MdnsBrowser : public DnsSdBrowser {
    Q_OBJECT

public:
    struct Options {
        // Where queries go. A unicast address is asked directly (for tests).
        QHostAddress group = QHostAddress(QStringLiteral("224.0.0.251"));
        quint16 port = 5353;
        // Interface names to use; empty: every running interface with an IPv4 address that
        // can multicast, and the loopback interface.
        QStringList interfaces;
        // Listen on `port` for multicast answers; otherwise only direct answers arrive.
        bool listen = true;
        std::chrono::milliseconds firstQueryInterval{1000};
        std::chrono::milliseconds maxQueryInterval{60000};
        std::chrono::milliseconds tick{250};
        // Milliseconds of a monotonic clock; the real one by default.
        std::function<qint64()> clock;
        // At most this many services are kept.
        int maxServices = 256;
    };

    MdnsBrowser();
    explicit MdnsBrowser(Options options, QObject* parent = nullptr);
    ~MdnsBrowser() override;

    [[nodiscard]] QFuture<void> start(const QString& serviceType) override;
    [[nodiscard]] QFuture<void> stop() override;
    QList<DnsSdService> services() const override { return _services; }

    bool isListeningOnPort() const { return _listening; }

private:
    struct Timed {
        qint64 receivedMs = 0;
        quint32 ttl = 0;
        bool refreshAsked = false;
    };
    struct Instance {
        DnsMessage::Name name;
        Timed ptr;
    };
    struct Srv {
        DnsMessage::Name target;
        quint16 port = 0;
        Timed timed;
    };
    struct Txt {
        QList<QByteArray> texts;
        Timed timed;
    };
    struct Address {
        QHostAddress address;
        Timed timed;
    };

    qint64 _now() const;
    bool _expired(const Timed& t, qint64 now) const;
    bool _due(const Timed& t, qint64 now) const;
    void _onTick();
    void _onReadyRead();
    void _apply(const DnsMessage& message);
    void _sendQuery(const QList<DnsMessage::Question>& questions);
    QList<DnsMessage::Question> _resolutionQuestions(qint64 now);
    bool _askNow(const QString& key, qint64 now);
    void _purge(qint64 now);
    void _rebuild();
    bool _isOurInstance(const DnsMessage::Name& name) const;

    Options _options;
    DnsMessage::Name _type;
    QUdpSocket* _socket = nullptr;
    QTimer* _timer = nullptr;
    QElapsedTimer _monotonic;
    bool _listening = false;
    qint64 _nextBrowseMs = 0;
    std::chrono::milliseconds _browseInterval{0};

    QList<Instance> _instances;             // in the order first seen
    QHash<QString, Srv> _srv;               // by instance name key
    QHash<QString, Txt> _txt;               // by instance name key
    QHash<QString, QList<Address>> _hosts;  // by host name key
    // Question key → when it was last asked and the wait before asking again.
    QHash<QString, std::pair<qint64, qint64>> _lastAsked;
    QList<DnsSdService> _services;
};
