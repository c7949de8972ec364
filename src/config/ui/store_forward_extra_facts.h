#pragma once

#include "config/ui/section_extra_facts.h"

// The store and forward page's note: a server needs an ESP32 with PSRAM or Linux Native.
class StoreForwardExtraFacts : public SectionExtraFacts {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showServerNote READ showServerNote NOTIFY changed)

public:
    using SectionExtraFacts::SectionExtraFacts;

    bool showServerNote() const { return _showServerNote; }

protected:
    bool update(const ConfigSectionController& controller) override;

private:
    bool _showServerNote = false;
};
