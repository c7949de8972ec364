#pragma once

#include "config/ui/note_extra_facts.h"

// The range test page's note: the primary channel has a default or empty key.
class RangeTestExtraFacts : public NoteExtraFacts {
    Q_OBJECT
    QML_ELEMENT

public:
    using NoteExtraFacts::NoteExtraFacts;

protected:
    bool noteWanted(const ConfigSectionController& controller) const override;
};
