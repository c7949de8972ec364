/*
 * Browses for one service type with a timer and a UDP socket that share the same record caches. A
 * tick drops expired records, then sends one query with the questions that are due; incoming
 * responses are parsed, sorted into the caches and turned into the service list. Caches hang
 * together by name: an instance leads to its SRV and TXT records, and the SRV target leads to the
 * host's addresses. Both paths end in _rebuild(), which compares the new list with the published
 * one and signals only a difference. start() has to come first, and stop() empties the caches for
 * the next start.
 */
#include "core/transport/mdns_browser.h"

#include "core/async/future_outcome.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTimer>
#include <QUdpSocket>
#include <QVariant>

#include <algorithm>

namespace {

// Interfaces named by the caller skip the running and multicast checks, but they still have to be
// up and hold an IPv4 address, since the socket is bound to IPv4.
QList<QNetworkInterface> _interfaces(const QStringList& wanted) {
    QList<QNetworkInterface> result;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp)) continue;
        if (wanted.isEmpty()) {
            if (!flags.testFlag(QNetworkInterface::IsRunning)) continue;
            if (!flags.testFlag(QNetworkInterface::CanMulticast) && !flags.testFlag(QNetworkInterface::IsLoopBack))
                continue;
        } else if (!wanted.contains(iface.name())) {
            continue;
        }
        const auto entries = iface.addressEntries();
        const bool hasIpv4 = std::any_of(entries.begin(), entries.end(), [](const QNetworkAddressEntry& e) {
            return e.ip().protocol() == QAbstractSocket::IPv4Protocol;
        });
        if (hasIpv4) result.append(iface);
    }
    return result;
}

// The type is part of the key, so the SRV and TXT questions for one instance back off separately.
QString _questionKey(quint16 type, const DnsMessage::Name& name) {
    return QString::number(type) + u':' + DnsMessage::nameKey(name);
}

// Splits at the first "=" only: "path=a=b" gives "path" with the value "a=b", "flag" gives a key
// without a value, and "flag=" gives a key with an empty one. Keys are lowercased, so lookups have
// to use lower case; a text that starts with "=" is skipped.
QMap<QString, std::optional<QByteArray>> _txtMap(const QList<QByteArray>& texts) {
    QMap<QString, std::optional<QByteArray>> map;
    for (const QByteArray& text : texts) {
        const qsizetype equals = text.indexOf('=');
        const QString key = QString::fromUtf8(equals < 0 ? text : text.left(equals)).toLower();
        if (key.isEmpty() || map.contains(key)) continue;  // the first occurrence of a key counts
        map.insert(key, equals < 0 ? std::nullopt : std::optional<QByteArray>(text.mid(equals + 1)));
    }
    return map;
}

}  // namespace

MdnsBrowser::MdnsBrowser() : MdnsBrowser(Options()) {}

MdnsBrowser::MdnsBrowser(Options options, QObject* parent) : DnsSdBrowser(parent), _options(std::move(options)) {
    _monotonic.start();
}

MdnsBrowser::~MdnsBrowser() = default;

// Expiry, refresh and back-off times all come from this one clock, so they can be compared with
// each other.
qint64 MdnsBrowser::_now() const { return _options.clock ? _options.clock() : _monotonic.elapsed(); }

// The ttl is in seconds and is widened to 64 bits before the multiplication, because a large
// 32-bit ttl times 1000 would overflow.
bool MdnsBrowser::_expired(const Timed& t, qint64 now) const { return now - t.receivedMs >= qint64(t.ttl) * 1000; }

// True once 80 % of the lifetime has passed, in whole numbers: with a ttl of 120 s, after 96000 ms
// both sides are 960000. The flag allows one refresh question per received record; a new answer
// stores a fresh Timed and so clears it.
bool MdnsBrowser::_due(const Timed& t, qint64 now) const {
    return !t.refreshAsked && (now - t.receivedMs) * 10 >= qint64(t.ttl) * 1000 * 8;
}

// While a browse runs, a second call succeeds without changing the service type. After a failed
// bind the socket is null again, so start() can be repeated.
QFuture<void> MdnsBrowser::start(const QString& serviceType) {
    if (_socket) return readyFuture();
    _type = DnsMessage::nameFromText(serviceType);
    _type.append("local");

    _socket = new QUdpSocket(this);
    _listening = false;
    const bool multicast = _options.group.isMulticast();
    if (_options.listen) {
        _listening = _socket->bind(QHostAddress::AnyIPv4, _options.port,
                                   QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
    }
    // Port 0 lets the system pick a free port. This is reached both when listening is switched off
    // and when the shared port could not be bound.
    if (!_listening && !_socket->bind(QHostAddress::AnyIPv4, 0)) {
        const QString text = _socket->errorString();
        delete _socket;
        _socket = nullptr;
        return failedFuture(LinkError(QStringLiteral("DNS-SD: сокет не открыт: ") + text));
    }
    if (multicast) {
        // Multicast DNS packets are sent with an IP TTL of 255. Loopback lets responders on this
        // same machine hear the queries.
        _socket->setSocketOption(QAbstractSocket::MulticastTtlOption, 255);
        _socket->setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
        if (_listening) {
            for (const QNetworkInterface& iface : _interfaces(_options.interfaces))
                _socket->joinMulticastGroup(_options.group, iface);
        }
    }
    QObject::connect(_socket, &QUdpSocket::readyRead, this, &MdnsBrowser::_onReadyRead);

    _timer = new QTimer(this);
    QObject::connect(_timer, &QTimer::timeout, this, &MdnsBrowser::_onTick);
    _timer->start(_options.tick);

    // Both values must be set before the _onTick() below, which reads them: the next browse time
    // is "now", so the first query leaves at once instead of one tick later.
    _browseInterval = _options.firstQueryInterval;
    _nextBrowseMs = _now();
    _onTick();
    return readyFuture();
}

// The timer and socket are released with deleteLater() because stop() may be called from a
// servicesChanged handler, that is, from inside one of their own signals. The list is emptied
// without emitting servicesChanged.
QFuture<void> MdnsBrowser::stop() {
    if (_timer) {
        _timer->stop();
        _timer->deleteLater();
        _timer = nullptr;
    }
    if (_socket) {
        _socket->disconnect(this);
        _socket->close();
        _socket->deleteLater();
        _socket = nullptr;
    }
    _instances.clear();
    _srv.clear();
    _txt.clear();
    _hosts.clear();
    // Without this a quick restart would inherit the long waits of the previous browse.
    _lastAsked.clear();
    _services.clear();
    return readyFuture();
}

// Decides whether a missing record may be asked for now, and if so books the next wait. With the
// default options the waits are 1, 2, 4, 8, 16, 32 and then 60 s. _apply() removes the entry when
// an answer arrives, so a record lost later starts again at the shortest wait.
bool MdnsBrowser::_askNow(const QString& key, qint64 now) {
    // A record that stays missing is asked for at growing intervals.
    const auto last = _lastAsked.constFind(key);
    if (last != _lastAsked.constEnd() && now - last->first < last->second) return false;
    const qint64 interval = last == _lastAsked.constEnd()
                                ? qint64(_options.firstQueryInterval.count())
                                : std::min(last->second * 2, qint64(_options.maxQueryInterval.count()));
    _lastAsked.insert(key, {now, interval});
    return true;
}

void MdnsBrowser::_onTick() {
    if (!_socket) return;
    const qint64 now = _now();
    // Purging first means that a record which has just expired is treated as missing below and
    // gets its question in this same tick.
    _purge(now);

    QList<DnsMessage::Question> questions;
    bool askType = now >= _nextBrowseMs;
    // One PTR question renews all instances, so the due ones are marked together and share it.
    for (Instance& instance : _instances) {
        if (_due(instance.ptr, now)) {
            instance.ptr.refreshAsked = true;
            askType = true;
        }
    }
    if (askType) {
        questions.append({_type, DnsMessage::typePtr});
        // Only a scheduled browse doubles the interval; a question sent just to refresh an
        // instance leaves the schedule as it is.
        if (now >= _nextBrowseMs) {
            _nextBrowseMs = now + _browseInterval.count();
            _browseInterval = std::min(_browseInterval * 2, _options.maxQueryInterval);
        }
    }
    questions.append(_resolutionQuestions(now));
    if (!questions.isEmpty()) _sendQuery(questions);
}

// Walks from instance to SRV to host and asks for whatever is missing or near its end. The address
// step needs the SRV target, so a new instance may take several ticks to resolve unless its
// responder sends everything in one answer.
QList<DnsMessage::Question> MdnsBrowser::_resolutionQuestions(qint64 now) {
    QList<DnsMessage::Question> questions;
    // A null `timed` means that the record is missing and the back-off of _askNow() applies;
    // otherwise the record's own age decides.
    const auto ask = [&](quint16 type, const DnsMessage::Name& name, Timed* timed) {
        if (timed) {
            // A record near the end of its life is asked for once.
            if (!_due(*timed, now)) return;
            timed->refreshAsked = true;
        } else if (!_askNow(_questionKey(type, name), now)) {
            return;
        }
        // Several services can share a host, and a host can have several addresses. Each due
        // record is marked as asked above, but the question goes into the packet once.
        const bool already = std::any_of(questions.begin(), questions.end(), [&](const DnsMessage::Question& q) {
            return q.type == type && DnsMessage::sameName(q.name, name);
        });
        if (!already) questions.append({name, type});
    };
    for (const Instance& instance : std::as_const(_instances)) {
        const QString key = DnsMessage::nameKey(instance.name);
        auto srv = _srv.find(key);
        ask(DnsMessage::typeSrv, instance.name, srv == _srv.end() ? nullptr : &srv->timed);
        auto txt = _txt.find(key);
        ask(DnsMessage::typeTxt, instance.name, txt == _txt.end() ? nullptr : &txt->timed);
        if (srv == _srv.end()) continue;
        auto host = _hosts.find(DnsMessage::nameKey(srv->target));
        // An empty list counts as missing too: _purge() and _apply() can take the last address out
        // and leave the host's entry in place.
        if (host == _hosts.end() || host->isEmpty()) {
            ask(DnsMessage::typeA, srv->target, nullptr);
        } else {
            for (Address& address : *host) ask(DnsMessage::typeA, srv->target, &address.timed);
        }
    }
    return questions;
}

void MdnsBrowser::_sendQuery(const QList<DnsMessage::Question>& questions) {
    const QByteArray query = DnsMessage::encodeQuery(questions);
    if (!_options.group.isMulticast()) {
        _socket->writeDatagram(query, _options.group, _options.port);
        return;
    }
    // A multicast datagram leaves through one interface, so the same query is sent once per
    // interface, selecting it before each write.
    for (const QNetworkInterface& iface : _interfaces(_options.interfaces)) {
        _socket->setMulticastInterface(iface);
        _socket->writeDatagram(query, _options.group, _options.port);
    }
}

void MdnsBrowser::_onReadyRead() {
    // The socket is tested again on each round because _apply() can emit servicesChanged, and a
    // handler that calls stop() sets it to null.
    while (_socket && _socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = _socket->receiveDatagram();
        // Answers come from the responder's port; anything else is not an answer.
        if (datagram.senderPort() != _options.port) continue;
        if (const auto message = DnsMessage::parse(datagram.data())) _apply(*message);
    }
}

// Compares the trailing labels with the type. For the type "_x._tcp.local" the name
// "a._x._tcp.local" passes, while the bare type fails because it has no instance label.
bool MdnsBrowser::_isOurInstance(const DnsMessage::Name& name) const {
    if (name.size() <= _type.size()) return false;
    return DnsMessage::sameName(name.mid(name.size() - _type.size()), _type);
}

// Goes over the records three times, since each pass accepts only what the previous one made
// known. One response can therefore fill in a whole service, in whatever order its records stand.
void MdnsBrowser::_apply(const DnsMessage& message) {
    if (!message.isResponse || message.responseCode != 0) return;
    const qint64 now = _now();
    const auto findInstance = [this](const DnsMessage::Name& name) {
        return std::find_if(_instances.begin(), _instances.end(),
                            [&name](const Instance& i) { return DnsMessage::sameName(i.name, name); });
    };

    // Services first, then their SRV and TXT records, then the addresses of their hosts.
    for (const DnsMessage::Record& r : message.records) {
        if (r.type != DnsMessage::typePtr || !DnsMessage::sameName(r.name, _type) || !_isOurInstance(r.target))
            continue;
        auto it = findInstance(r.target);
        // A ttl of 0 is the responder's goodbye: the instance goes at once, with its SRV and TXT,
        // instead of waiting to expire.
        if (r.ttl == 0) {
            if (it != _instances.end()) {
                const QString key = DnsMessage::nameKey(it->name);
                _srv.remove(key);
                _txt.remove(key);
                _instances.erase(it);
            }
            continue;
        }
        // At the maxServices limit new instances are ignored, while known ones are still renewed.
        if (it != _instances.end())
            it->ptr = Timed{now, r.ttl, false};
        else if (_instances.size() < _options.maxServices)
            _instances.append(Instance{r.target, Timed{now, r.ttl, false}});
    }
    for (const DnsMessage::Record& r : message.records) {
        if ((r.type != DnsMessage::typeSrv && r.type != DnsMessage::typeTxt) ||
            findInstance(r.name) == _instances.end())
            continue;
        const QString key = DnsMessage::nameKey(r.name);
        // The question has been answered, so its back-off ends here.
        _lastAsked.remove(_questionKey(r.type, r.name));
        if (r.type == DnsMessage::typeSrv) {
            if (r.ttl == 0)
                _srv.remove(key);
            else
                _srv.insert(key, Srv{r.target, r.port, Timed{now, r.ttl, false}});
        } else {
            if (r.ttl == 0)
                _txt.remove(key);
            else
                _txt.insert(key, Txt{r.texts, Timed{now, r.ttl, false}});
        }
    }
    // Collected after the SRV pass, so a target that came in this same message counts. Addresses
    // of hosts that no kept service points to are not stored.
    QSet<QString> targets;
    for (const Srv& srv : std::as_const(_srv)) targets.insert(DnsMessage::nameKey(srv.target));
    QSet<QString> flushed;
    for (const DnsMessage::Record& r : message.records) {
        if (r.type != DnsMessage::typeA && r.type != DnsMessage::typeAaaa) continue;
        const QString key = DnsMessage::nameKey(r.name);
        if (!targets.contains(key)) continue;
        _lastAsked.remove(_questionKey(DnsMessage::typeA, r.name));
        QList<Address>& addresses = _hosts[key];
        const QString flushKey = key + QString::number(r.type);
        // Done once per host and family within a message. If two A records both carry the flush
        // bit, the first clears the old addresses and the second is just added; flushing again
        // would delete the first.
        if (r.cacheFlush && !flushed.contains(flushKey)) {
            // This answer replaces the host's earlier addresses of the same family.
            flushed.insert(flushKey);
            addresses.removeIf([&r](const Address& a) { return a.address.protocol() == r.address.protocol(); });
        }
        // Removing the same address first renews it without a duplicate, and with a ttl of 0 it
        // withdraws it.
        addresses.removeIf([&r](const Address& a) { return a.address == r.address; });
        if (r.ttl != 0) addresses.append(Address{r.address, Timed{now, r.ttl, false}});
    }
    _rebuild();
}

// The order matters: SRV records go before the target set is built, so a host that has lost its
// last SRV record is dropped in the same run.
void MdnsBrowser::_purge(qint64 now) {
    _instances.removeIf([&](const Instance& i) {
        if (!_expired(i.ptr, now)) return false;
        const QString key = DnsMessage::nameKey(i.name);
        _srv.remove(key);
        _txt.remove(key);
        return true;
    });
    _srv.removeIf([&](const QHash<QString, Srv>::iterator it) { return _expired(it->timed, now); });
    _txt.removeIf([&](const QHash<QString, Txt>::iterator it) { return _expired(it->timed, now); });
    QSet<QString> targets;
    for (const Srv& srv : std::as_const(_srv)) targets.insert(DnsMessage::nameKey(srv.target));
    _hosts.removeIf([&](QHash<QString, QList<Address>>::iterator it) {
        if (!targets.contains(it.key())) return true;
        it->removeIf([&](const Address& a) { return _expired(a.timed, now); });
        return false;
    });
    _rebuild();
}

// Builds the list anew from the caches. An instance without an SRV record is listed too, with no
// host, port or addresses yet. Records that were merely renewed give an equal list and therefore
// no signal.
void MdnsBrowser::_rebuild() {
    QList<DnsSdService> services;
    for (const Instance& instance : std::as_const(_instances)) {
        DnsSdService service;
        service.name = DnsMessage::nameText(instance.name.mid(0, instance.name.size() - _type.size()));
        const QString key = DnsMessage::nameKey(instance.name);
        if (const auto srv = _srv.constFind(key); srv != _srv.constEnd()) {
            service.hostName = DnsMessage::nameText(srv->target) + u'.';
            service.port = srv->port;
            // Two passes put IPv4 addresses ahead of the others and keep the order of arrival
            // within each group.
            for (const Address& a : _hosts.value(DnsMessage::nameKey(srv->target))) {
                if (a.address.protocol() == QAbstractSocket::IPv4Protocol) service.addresses.append(a.address);
            }
            for (const Address& a : _hosts.value(DnsMessage::nameKey(srv->target))) {
                if (a.address.protocol() != QAbstractSocket::IPv4Protocol) service.addresses.append(a.address);
            }
        }
        if (const auto txt = _txt.constFind(key); txt != _txt.constEnd()) service.txt = _txtMap(txt->texts);
        services.append(service);
    }
    if (services != _services) {
        // Stored before the signal, so handlers that call services() read the new list.
        _services = services;
        emit servicesChanged();
    }
}
