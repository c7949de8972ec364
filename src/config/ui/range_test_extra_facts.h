#pragma once

#include "config/ui/section_extra_facts.h"

// The range test page's note: the primary channel has a default or empty key.
class RangeTestExtraFacts : public SectionExtraFacts {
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
