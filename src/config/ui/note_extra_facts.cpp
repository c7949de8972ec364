/*
 * Turns the subclass's answer into the flag and reports whether it changed.
 */
#include "config/ui/note_extra_facts.h"

bool NoteExtraFacts::update(const ConfigSectionController& controller) {
    return assignFact(_showNote, noteWanted(controller));
}
