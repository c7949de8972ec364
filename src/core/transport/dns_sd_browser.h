#pragma once

#include <QByteArray>
#include <QFuture>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

// One service found by a DNS-SD browse.
struct DnsSdService {
    QString name;      // the instance name
    QString hostName;  // the announced host, e.g. "radio.local." (empty until resolved)
    std::optional<int> port;
    // TXT keys (lower case) to their values; a key given without "=" has no value.
    QMap<QString, std::optional<QByteArray>> txt;
    QList<QHostAddress> addresses;  // resolved addresses, IPv4 first

    bool operator==(const DnsSdService&) const = default;
};

// One DNS-SD browse for one service type, resolving every service found to its host, port,
// TXT record and addresses. The list changes as services come, change and go.
class DnsSdBrowser : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts browsing for the type, e.g. "_durazodaze._tcp".
    [[nodiscard]] virtual QFuture<void> start(const QString& serviceType) = 0;
    [[nodiscard]] virtual QFuture<void> stop() = 0;
    // The services found so far, in the browser's order.
    virtual QList<DnsSdService> services() const = 0;

signals:
    void servicesChanged();
};
