/*
 * Passes a picked position to the waiting card at most once per ask: the flag drops before the
 * signal, so a slot may ask again.
 */
#include "config/ui/fixed_position_choice.h"

FixedPositionChoice& FixedPositionChoice::shared() {
    static FixedPositionChoice choice;
    return choice;
}

void FixedPositionChoice::ask() { _waiting = true; }

void FixedPositionChoice::answer(double latitude, double longitude, bool hasAltitude, double altitude) {
    if (!_waiting) return;
    _waiting = false;
    emit chosen(latitude, longitude, hasAltitude, altitude);
}
