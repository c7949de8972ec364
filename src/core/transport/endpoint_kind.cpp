/*
 * Maps endpoint kinds to their stored names and back; the reverse lookup goes through the forward
 * one, so the two cannot disagree.
 */
#include "core/transport/endpoint_kind.h"

QString endpointKindName(EndpointKind kind) {
    switch (kind) {
        case EndpointKind::ble:
            return QStringLiteral("ble");
        case EndpointKind::tcp:
            return QStringLiteral("tcp");
        case EndpointKind::serial:
            return QStringLiteral("serial");
    }
    return {};
}

QString endpointKindText(EndpointKind kind) { return QStringLiteral("EndpointKind.") + endpointKindName(kind); }

std::optional<EndpointKind> endpointKindFromName(const QString& name) {
    // A new kind must be listed here too, or its name will not be recognised. Matching is
    // case-sensitive.
    for (const EndpointKind kind : {EndpointKind::ble, EndpointKind::tcp, EndpointKind::serial}) {
        if (endpointKindName(kind) == name) return kind;
    }
    return std::nullopt;
}
