#include "config/ui/config_section_controller.h"

ConfigSectionController::ConfigSectionController(QObject* parent) : QObject(parent) {}

void ConfigSectionController::setAddress(const QString& address) {
    if (_address == address) return;
    _address = address;
    emit addressChanged();
}

QString ConfigSectionController::title() const { return _address.section(QLatin1Char('/'), -1); }
