#pragma once

#include "config/ui/section_extra_facts.h"

#include <QPointer>

class StoredSection;

// The MQTT page's extras: the duty-cycle note of a region with a limited duty cycle (the
// stored LoRa section's region), the proxy card while the form has MQTT and its proxy to the
// client on, and whether the stored section wants the proxy.
class MqttExtraFacts : public SectionExtraFacts {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showDutyCycleNote READ showDutyCycleNote NOTIFY changed)
    Q_PROPERTY(bool showProxyCard READ showProxyCard NOTIFY changed)
    Q_PROPERTY(bool proxyWanted READ proxyWanted NOTIFY changed)

public:
    using SectionExtraFacts::SectionExtraFacts;

    bool showDutyCycleNote() const { return _showDutyCycleNote; }
    bool showProxyCard() const { return _showProxyCard; }
    bool proxyWanted() const { return _proxyWanted; }

protected:
    bool update(const ConfigSectionController& controller) override;

private:
    QPointer<StoredSection> _lora;
    bool _showDutyCycleNote = false;
    bool _showProxyCard = false;
    bool _proxyWanted = false;
};
