import QtQuick
import TarvoltMesh.Kit

// The place of the link badge (KitSlots.linkBadge): it takes no space while there is no badge or
// the badge shows nothing (its `shown` is false).
Loader {
    objectName: "linkBadgeSlot"
    active: KitSlots.linkBadge !== null
    sourceComponent: KitSlots.linkBadge
    visible: item !== null && item.shown === true
}
