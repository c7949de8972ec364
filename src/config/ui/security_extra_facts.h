#pragma once

#include "config/ui/section_extra_facts.h"

// The security page's notes: the node has not reported whether it verifies packet signatures;
// managed mode needs an admin key first.
class SecurityExtraFacts : public SectionExtraFacts {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showSignatureNote READ showSignatureNote NOTIFY changed)
    Q_PROPERTY(bool showAdminKeyNote READ showAdminKeyNote NOTIFY changed)

public:
    using SectionExtraFacts::SectionExtraFacts;

    bool showSignatureNote() const { return _showSignatureNote; }
    bool showAdminKeyNote() const { return _showAdminKeyNote; }

protected:
    bool update(const ConfigSectionController& controller) override;

private:
    bool _showSignatureNote = false;
    bool _showAdminKeyNote = false;
};
