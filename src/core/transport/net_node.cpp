#include "core/transport/net_node.h"

QString NetNode::address() const {
    if (host.contains(u':')) return QStringLiteral("[%1]:%2").arg(host).arg(port);
    return QStringLiteral("%1:%2").arg(host).arg(port);
}
