#include "config/ui/section_extra_facts.h"

#include "config/ui/config_section_controller.h"

void SectionExtraFacts::setController(ConfigSectionController* controller) {
    if (controller == _controller) return;
    if (_controller) _controller->disconnect(this);
    _controller = controller;
    if (controller) connect(controller, &ConfigSectionController::inputsChanged, this, &SectionExtraFacts::refresh);
    emit controllerChanged();
    refresh();
}

void SectionExtraFacts::refresh() {
    if (_controller && update(*_controller)) emit changed();
}
