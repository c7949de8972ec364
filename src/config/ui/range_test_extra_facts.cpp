#include "config/ui/range_test_extra_facts.h"

#include "config/ui/config_section_controller.h"

bool RangeTestExtraFacts::noteWanted(const ConfigSectionController& controller) const {
    bool show = false;
    if (controller.channels())
        for (const MeshChannel& row : *controller.channels())
            if (row.index == 0) show = row.psk.value_or(QByteArray()).size() < 2;
    return show;
}
