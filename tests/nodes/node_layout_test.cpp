/*
 * The tests cover which optional fields a node row shows and how that choice is kept as text. The
 * text is a JSON array of differences from the default: a plain name hides a field normally shown,
 * and a name with "+" shows one normally hidden. toggle() makes such differences, encode() writes
 * them and decode() reads them back, dropping what it cannot use. The checks look at a layout
 * through shows(), field by field.
 */
#include "nodes/node_layout.h"

#include <gtest/gtest.h>

namespace {

// The result follows the order of nodeRowFields(), not the order of toggling or of the text, so
// expected lists must be written in that order.
QList<NodeRowField> _hidden(const NodeLayout& layout) {
    QList<NodeRowField> hidden;
    for (NodeRowField field : nodeRowFields()) {
        if (!layout.shows(field)) hidden.append(field);
    }
    return hidden;
}

TEST(NodeLayout, FieldsAndDefault) {
    QStringList names;
    for (NodeRowField field : nodeRowFields()) names.append(nodeRowFieldName(field));
    // These names are also the ones used in the encoded text, so changing one would make layouts
    // already saved under the old name lose that choice.
    EXPECT_EQ(names, QStringList({"id", "role", "preset", "lastHeard", "hops", "position", "signal", "mqtt",
                                  "publicKey", "hardware", "firmware"}));
    EXPECT_EQ(_hidden(NodeLayout()), (QList<NodeRowField>{NodeRowField::hardware, NodeRowField::firmware}));
    // Hardware and firmware are hidden here, yet nothing is written, because only departures from
    // the default are.
    EXPECT_EQ(NodeLayout().encode(), QStringLiteral("[]"));
}

TEST(NodeLayout, Toggle) {
    // The second argument is the state wanted, not a flip, and each call returns the changed
    // layout, so calls can be chained.
    const NodeLayout layout = NodeLayout().toggle(NodeRowField::role, false).toggle(NodeRowField::firmware, true);
    EXPECT_FALSE(layout.shows(NodeRowField::role));
    EXPECT_TRUE(layout.shows(NodeRowField::firmware));
    EXPECT_FALSE(layout.shows(NodeRowField::hardware));
    EXPECT_EQ(layout.encode(), QStringLiteral("[\"role\",\"+firmware\"]"));
    // Toggling to the current state changes nothing; toggling back gives the default.
    EXPECT_EQ(layout.toggle(NodeRowField::role, false), layout);
    EXPECT_EQ(layout.toggle(NodeRowField::role, true).toggle(NodeRowField::firmware, false), NodeLayout());
}

TEST(NodeLayout, DecodeTolerates) {
    struct Case {
        std::optional<QString> text;
        QList<NodeRowField> hidden;
        const char* encoded;
    };
    const QList<NodeRowField> defaults{NodeRowField::hardware, NodeRowField::firmware};
    // Text that is not a JSON array gives the default; inside an array, only the unusable elements
    // are skipped. In the last row the repeated "id" is merged and the names come back in field
    // order, whatever order they were read in.
    const Case cases[] = {
        {std::nullopt, defaults, "[]"},
        {QString(), defaults, "[]"},
        {QStringLiteral("not json"), defaults, "[]"},
        {QStringLiteral("{\"id\":true}"), defaults, "[]"},
        {QStringLiteral("\"id\""), defaults, "[]"},
        {QStringLiteral("[\"id\",\"+firmware\",\"bogus\"]"),
         {NodeRowField::id, NodeRowField::hardware},
         "[\"id\",\"+firmware\"]"},
        {QStringLiteral("[1,null,\"mqtt\",{\"a\":1}]"),
         {NodeRowField::mqtt, NodeRowField::hardware, NodeRowField::firmware},
         "[\"mqtt\"]"},
        // "+" before a field shown anyway, and a normally hidden field named without "+", mean nothing.
        {QStringLiteral("[\"+id\",\"hardware\"]"), defaults, "[]"},
        {QStringLiteral("[\"+hardware\",\"+firmware\",\"publicKey\",\"id\",\"id\"]"),
         {NodeRowField::id, NodeRowField::publicKey},
         "[\"id\",\"publicKey\",\"+hardware\",\"+firmware\"]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.value_or(QStringLiteral("<none>")).toStdString());
        const NodeLayout layout = NodeLayout::decode(c.text);
        EXPECT_EQ(_hidden(layout), c.hidden);
        EXPECT_EQ(layout.encode(), QString::fromUtf8(c.encoded));
        // After one pass the text is in its settled form: reading it again gives an equal layout,
        // even where the input held elements that were dropped.
        EXPECT_EQ(NodeLayout::decode(layout.encode()), layout);
    }
}

}  // namespace
