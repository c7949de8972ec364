/*
 * Holds the set of hidden row fields as a bit mask and turns it into stored text and back. The
 * text lists only departures from the default, so encode and decode must agree on that default and
 * on the field names. Both walk nodeRowFields(), and a field absent from that list would be
 * neither stored nor hidden on reading.
 */
#include "nodes/node_layout.h"

#include "store/tables/setting_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace {

// The enum's position gives the bit: id is 1, hardware 512, firmware 1024. Stored layouts hold
// names, so they don't depend on these positions.
unsigned _bit(NodeRowField field) { return 1u << static_cast<unsigned>(field); }

}  // namespace

const QList<NodeRowField>& nodeRowFields() {
    static const QList<NodeRowField> fields{
        NodeRowField::id,        NodeRowField::role,     NodeRowField::preset,   NodeRowField::lastHeard,
        NodeRowField::hops,      NodeRowField::position, NodeRowField::signal,   NodeRowField::mqtt,
        NodeRowField::publicKey, NodeRowField::hardware, NodeRowField::firmware,
    };
    return fields;
}

QString nodeRowFieldName(NodeRowField field) {
    switch (field) {
        case NodeRowField::id:
            return QStringLiteral("id");
        case NodeRowField::role:
            return QStringLiteral("role");
        case NodeRowField::preset:
            return QStringLiteral("preset");
        case NodeRowField::lastHeard:
            return QStringLiteral("lastHeard");
        case NodeRowField::hops:
            return QStringLiteral("hops");
        case NodeRowField::position:
            return QStringLiteral("position");
        case NodeRowField::signal:
            return QStringLiteral("signal");
        case NodeRowField::mqtt:
            return QStringLiteral("mqtt");
        case NodeRowField::publicKey:
            return QStringLiteral("publicKey");
        case NodeRowField::hardware:
            return QStringLiteral("hardware");
        case NodeRowField::firmware:
            return QStringLiteral("firmware");
    }
    return {};
}

// Must name the same fields as _hiddenByDefault, or a default layout would no longer encode as an
// empty array.
NodeLayout::NodeLayout() : _hidden(_bit(NodeRowField::hardware) | _bit(NodeRowField::firmware)) {}

bool NodeLayout::_hiddenByDefault(NodeRowField field) {
    return field == NodeRowField::hardware || field == NodeRowField::firmware;
}

bool NodeLayout::shows(NodeRowField field) const { return (_hidden & _bit(field)) == 0; }

NodeLayout NodeLayout::toggle(NodeRowField field, bool visible) const {
    NodeLayout layout = *this;
    if (visible)
        layout._hidden &= ~_bit(field);
    else
        layout._hidden |= _bit(field);
    return layout;
}

QString NodeLayout::encode() const {
    QJsonArray entries;
    for (NodeRowField field : nodeRowFields()) {
        // Hiding role and showing hardware gives ["role","+hardware"].
        if (_hiddenByDefault(field) && shows(field))
            entries.append(QLatin1Char('+') + nodeRowFieldName(field));
        else if (!_hiddenByDefault(field) && !shows(field))
            entries.append(nodeRowFieldName(field));
    }
    return QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact));
}

NodeLayout NodeLayout::decode(const std::optional<QString>& text) {
    const QStringList stored = settingStringList(text);
    // As a set, the stored order and duplicates make no difference.
    const QSet<QString> entries(stored.begin(), stored.end());
    NodeLayout layout;
    // The loop only sets bits, so the constructor's defaults must be cleared first or "+hardware"
    // could not show its field.
    layout._hidden = 0;
    for (NodeRowField field : nodeRowFields()) {
        const QString name = nodeRowFieldName(field);
        // From ["mqtt","+firmware"], mqtt is hidden by its entry and hardware by the lack of one,
        // giving 128 + 512 = 640. A plain "hardware" changes nothing.
        const bool hidden =
            _hiddenByDefault(field) ? !entries.contains(QLatin1Char('+') + name) : entries.contains(name);
        if (hidden) layout._hidden |= _bit(field);
    }
    return layout;
}
