/*
 * Answers position queries by handing the stored camera to the shared projection.
 */
#include "map/ui/map_projection.h"

QPointF MapProjection::project(double lat, double lon) const { return projectToScreen(_camera, lat, lon); }
