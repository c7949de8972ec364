#pragma once

#include <QList>
#include <QString>

#include <optional>

// The fields that a row of the node list can show, in display order.
enum class NodeRowField { id, role, preset, lastHeard, hops, position, signal, mqtt, publicKey, hardware, firmware };

// Every row field in order.
const QList<NodeRowField>& nodeRowFields();
// The field's name ("lastHeard"), used in the stored layout.
QString nodeRowFieldName(NodeRowField field);

// Which fields the rows of the node list show; an immutable value compared by value. The default
// layout shows every field but `hardware` and `firmware`. Stored in the setting "nodes.layout".
class NodeLayout {
public:
    NodeLayout();

    bool shows(NodeRowField field) const;
    // A layout with the field shown (visible) or hidden.
    NodeLayout toggle(NodeRowField field, bool visible) const;

    // A JSON array of the differences from the default, in field order: the name of each normally
    // shown field that is hidden, "+" and the name of each normally hidden field that is shown.
    // The default layout is "[]".
    QString encode() const;
    // Never fails: no text, empty or malformed text and values other than an array give the
    // default layout; elements that are not texts or name no field are ignored.
    static NodeLayout decode(const std::optional<QString>& text);

    bool operator==(const NodeLayout&) const = default;

private:
    static bool _hiddenByDefault(NodeRowField field);

    // Bit n set: field n is hidden.
    unsigned _hidden = 0;
};
