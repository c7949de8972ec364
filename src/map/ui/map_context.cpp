/*
 * Keeps a reference to the container, which must outlive this object.
 */
#include "map/ui/map_context.h"

MapContext::MapContext(ProviderContainer& providers, QObject* parent) : QObject(parent), _providers(providers) {}
