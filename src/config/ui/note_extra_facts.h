#pragma once

#include "config/ui/section_extra_facts.h"

// The facts of an extra view that is one note, shown or not: a subclass says when.
class NoteExtraFacts : public SectionExtraFacts {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool showNote READ showNote NOTIFY changed)

public:
    using SectionExtraFacts::SectionExtraFacts;

    bool showNote() const { return _showNote; }

protected:
    bool update(const ConfigSectionController& controller) final;
    // Whether the note stands, from the page's controller.
    virtual bool noteWanted(const ConfigSectionController& controller) const = 0;

private:
    bool _showNote = false;
};
