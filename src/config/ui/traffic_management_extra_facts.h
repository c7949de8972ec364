#pragma once

#include "config/ui/note_extra_facts.h"

// The traffic management page's note: the node's firmware has another layout of the module.
class TrafficManagementExtraFacts : public NoteExtraFacts {
    Q_OBJECT
    QML_ELEMENT

public:
    using NoteExtraFacts::NoteExtraFacts;

protected:
    bool noteWanted(const ConfigSectionController& controller) const override;
};
