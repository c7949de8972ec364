#pragma once

#include "config/ui/section_extra_facts.h"

// The TAK page's note: the settings apply only to the roles TAK and TAK Tracker.
class TakExtraFacts : public SectionExtraFacts {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showNote READ showNote NOTIFY changed)

public:
    using SectionExtraFacts::SectionExtraFacts;

    bool showNote() const { return _showNote; }

protected:
    bool update(const ConfigSectionController& controller) override;

private:
    bool _showNote = false;
};
