#include "core/transport/net_node.h"

QString NetNode::address() const {
    // Joined as text: a chained arg() would put the port into a host that holds "%1".
    if (host.contains(u':')) return QLatin1Char('[') + host + QStringLiteral("]:") + QString::number(port);
    return host + QLatin1Char(':') + QString::number(port);
}
