#pragma once

#include "config/ui/section_extra_facts.h"

// The traffic management page's note: the node's firmware has another layout of the module.
class TrafficManagementExtraFacts : public SectionExtraFacts {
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
