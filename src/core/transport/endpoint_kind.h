#pragma once

#include <QString>

#include <optional>

// How a radio is reached. Stored by name ("ble", "tcp", "serial").
enum class EndpointKind { ble, tcp, serial };

QString endpointKindName(EndpointKind kind);
// "EndpointKind." followed by the name.
QString endpointKindText(EndpointKind kind);
// The kind of a stored name; nothing for an unknown name.
std::optional<EndpointKind> endpointKindFromName(const QString& name);
