#pragma once

#include "config/ui/section_extra_facts.h"

// The network page's notice: the node has neither Wi-Fi nor Ethernet.
class NetworkExtraFacts : public SectionExtraFacts {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showNotice READ showNotice NOTIFY changed)

public:
    using SectionExtraFacts::SectionExtraFacts;

    bool showNotice() const { return _showNotice; }

protected:
    bool update(const ConfigSectionController& controller) override;

private:
    bool _showNotice = false;
};
