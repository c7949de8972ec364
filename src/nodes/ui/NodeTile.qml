import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Nodes

// One row of the node list: avatar, name with its key mark, the facts the row layout shows and
// the marks for mirror-only, ignored and favourite nodes.
MeshTile {
    id: tile

    property double nodeNum: 0
    readonly property NodeRowController facts: NodeRowController { nodeNum: tile.nodeNum }

    title: facts.title
    leading: Component {
        NodeAvatar {
            nodeNum: tile.nodeNum
            shortName: tile.facts.shortName
            size: 40
        }
    }
    titleElement: tile.facts.keyMark !== "" ? keyMark : null
    subtitleElement: Component {
        Column {
            spacing: 2
            Loader {
                width: parent.width
                active: tile.facts.firstLine !== ""
                visible: active
                sourceComponent: Component {
                    Label {
                        text: tile.facts.firstLine
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                    }
                }
            }
            // Items 8 px apart, rows 2 px apart: the flow keeps 2 px each way and every item
            // takes 6 px more after it.
            Flow {
                objectName: "factsRun"
                width: parent.width
                spacing: 2
                visible: children.length > 0
                Label {
                    rightPadding: 6
                    visible: tile.facts.lastHeard !== ""
                    text: tile.facts.lastHeard
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.bodySmall
                    color: tile.facts.recent ? Theme.success : Theme.onSurfaceVariant
                }
                IconText { shown: tile.facts.hops !== ""; glyph: NodeGlyphs.route; text: tile.facts.hops }
                IconText { shown: tile.facts.position; glyph: NodeGlyphs.place; tip: "Есть координаты" }
                IconText { shown: tile.facts.unmessagable; glyph: NodeGlyphs.phoneOff; tip: "Неконтролируемый" }
                IconText { shown: tile.facts.snrText !== ""; glyph: NodeGlyphs.signal; text: tile.facts.snrText; tint: tile.facts.snrColor }
                IconText { shown: tile.facts.rssiText !== ""; glyph: NodeGlyphs.antenna; text: tile.facts.rssiText; tint: tile.facts.rssiColor }
                Loader {
                    active: tile.facts.mqtt
                    visible: active
                    sourceComponent: Component {
                        Label {
                            rightPadding: 6
                            text: "MQTT"
                            font.pixelSize: Theme.bodySmall
                            color: Theme.onSurfaceVariant
                        }
                    }
                }
            }
        }
    }
    // The marks' place is kept even without a mark: a node row has no chevron.
    trailing: Component {
        Loader {
            active: tile.facts.mirrorOnly || tile.facts.ignored || tile.facts.favorite
            sourceComponent: Component {
                Row {
                    spacing: 4
                    Mark { shown: tile.facts.mirrorOnly; glyph: NodeGlyphs.cloud; tip: "Только из зеркала" }
                    Mark { shown: tile.facts.ignored; glyph: NodeGlyphs.block; tip: "Игнорируется" }
                    Mark { shown: tile.facts.favorite; glyph: NodeGlyphs.star; tint: "#FFC107" }
                }
            }
        }
    }

    Component {
        id: keyMark
        Icon {
            id: keyIcon
            size: 14
            objectName: "keyMark"
            // A key changed since it was first stored: crossed out, as the chat's warning bar has it.
            glyph: tile.facts.keyMark === "mismatch" ? NodeGlyphs.keyOff : NodeGlyphs.key
            color: tile.facts.keyMark === "ok" ? Theme.success : Theme.error
            HoverHandler { id: keyHover }
            Loader {
                active: keyHover.hovered
                sourceComponent: KitToolTip {
                    parent: keyIcon
                    text: tile.facts.keyMark === "ok" ? "Есть публичный ключ"
                        : tile.facts.keyMark === "mismatch" ? "Несоответствие открытого ключа" : "Нет публичного ключа"
                    visible: true
                }
            }
        }
    }

    // A fact of the row: its icon, its text after it and a tip on hovering the icon. Built only
    // while the row shows it: most rows show few of their possible facts, and a list builds a
    // screenful of rows at once.
    component IconText: Loader {
        id: iconText
        property bool shown: true
        property string glyph
        property string text
        property string tip
        property var tint
        active: shown
        visible: shown
        sourceComponent: Component {
            Row {
                spacing: 2
                rightPadding: 6
                Icon {
                    id: iconTextIcon
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: iconText.glyph
                    size: 14
                    color: iconText.tint !== undefined ? iconText.tint : Theme.onSurfaceVariant
                    HoverHandler { id: hover }
                    Loader {
                        active: hover.hovered && iconText.tip !== ""
                        sourceComponent: KitToolTip {
                            parent: iconTextIcon
                            text: iconText.tip
                            visible: true
                        }
                    }
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: text !== ""
                    text: iconText.text
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.bodySmall
                    color: iconText.tint !== undefined ? iconText.tint : Theme.onSurfaceVariant
                }
            }
        }
    }

    // A mark at the row's end (mirror-only, ignored, favourite), built only while shown.
    component Mark: Loader {
        id: mark
        property bool shown: true
        property string glyph
        property string tip
        property var tint
        active: shown
        visible: shown
        sourceComponent: Component {
            Icon {
                id: markIcon
                glyph: mark.glyph
                size: 18
                color: mark.tint !== undefined ? mark.tint : Theme.onSurfaceVariant
                HoverHandler { id: markHover }
                Loader {
                    active: markHover.hovered && mark.tip !== ""
                    sourceComponent: KitToolTip {
                        parent: markIcon
                        text: mark.tip
                        visible: true
                    }
                }
            }
        }
    }
}
