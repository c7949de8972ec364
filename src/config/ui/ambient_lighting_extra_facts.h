#pragma once

#include "config/ui/section_extra_facts.h"

#include <QColor>

// The ambient lighting page's colour sample: the colour as the form has it.
class AmbientLightingExtraFacts : public SectionExtraFacts {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor sampleColor READ sampleColor NOTIFY changed)

public:
    using SectionExtraFacts::SectionExtraFacts;

    QColor sampleColor() const { return _sampleColor; }

protected:
    bool update(const ConfigSectionController& controller) override;

private:
    QColor _sampleColor;
};
