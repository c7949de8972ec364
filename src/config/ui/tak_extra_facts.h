#pragma once

#include "config/ui/note_extra_facts.h"

// The TAK page's note: the settings apply only to the roles TAK and TAK Tracker.
class TakExtraFacts : public NoteExtraFacts {
    Q_OBJECT
    QML_ELEMENT

public:
    using NoteExtraFacts::NoteExtraFacts;

protected:
    bool noteWanted(const ConfigSectionController& controller) const override;
};
