#include "app/provider_container.h"

ProviderContainer::ProviderContainer(QObject* parent) : QObject(parent) {}

ProviderContainer::~ProviderContainer() = default;
