#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

class FakeRadio;

// A lived-in mesh for screen tests and for trying the program by hand: 40 nodes with Russian and
// Latin names, three channels, and after the connection their traffic — positions, device
// telemetry, a traceroute answer and about 200 messages (Cyrillic, emoji-only texts, replies,
// reactions, a 200-byte text, direct messages to the own node).
namespace fixture_mesh {

inline constexpr int nodeCount = 40;

struct Traffic {
    int messages = 0;  // text packets pushed (reactions included)
    int positions = 0;
    int telemetry = 0;
    int traceroutes = 0;
    quint32 tracerouteRequestId = 0;
};

// Node names, hardware and channels; call before the client connects.
void shape(FakeRadio& radio);

// Pushes the traffic; call once the client is ready.
Traffic push(FakeRadio& radio);

// The names of the channels at indices 0–2 ("" is the unnamed primary).
QList<QString> channelNames();

}  // namespace fixture_mesh
