/*
 * Setters store a value, rewrite only what depends on it and then signal. Until componentComplete
 * has run the writes return early, so properties may arrive in whatever order; the items are held
 * by guarded pointers and skipped once destroyed.
 */
#include "kit/avatar_look.h"

#include "kit/kit.h"

#include <QVariant>

void AvatarLook::setFill(QObject* fill) {
    if (fill == _fill) return;
    _fill = fill;
    writeFill();
    emit changed();
}

void AvatarLook::setLabel(QObject* label) {
    if (label == _label) return;
    _label = label;
    // A new label needs its colour, which follows from the fill, as well as its letters.
    writeFill();
    writeLabel();
    emit changed();
}

void AvatarLook::setNodeNum(double nodeNum) {
    if (nodeNum == _nodeNum) return;
    _nodeNum = nodeNum;
    writeFill();
    emit changed();
}

void AvatarLook::setShortName(const QString& shortName) {
    if (shortName == _shortName) return;
    _shortName = shortName;
    writeLabel();
    emit changed();
}

void AvatarLook::setSurface(const QColor& surface) {
    if (surface == _surface) return;
    _surface = surface;
    writeFill();
    emit changed();
}

void AvatarLook::componentComplete() {
    _complete = true;
    writeFill();
    writeLabel();
}

void AvatarLook::writeFill() {
    if (!_complete) return;
    const QColor fill = kit::nodeNumColor(_nodeNum);
    if (_fill) {
        _fill->setProperty("color", fill);
        // The border is an object of its own behind the property, so the width is set on it;
        // without one only the colour is written.
        if (auto* border = _fill->property("border").value<QObject*>())
            border->setProperty("width", kit::avatarNeedsRing(fill, _surface) ? 1 : 0);
    }
    if (_label) _label->setProperty("color", kit::avatarTextColor(fill));
}

void AvatarLook::writeLabel() {
    if (!_complete) return;
    if (_label) _label->setProperty("text", kit::avatarText(_shortName));
}
