# Node rules (tm_node_rules): the telemetry metric table and samples, traceroute results and
# radio statistics, the node filter and sort, row layout and facts, the hardware catalogue with
# its pictures, displayed positions and map points.
#
# The hardware pictures are compiled into the library's resources as ":/assets/hw/<file>.svg"
# (drawn by scripts/draw_hardware_pictures.py).
tarvolt_add_library(tm_node_rules
  SOURCES
    instant.h instant.cpp
    telemetry_kind.h telemetry_kind.cpp
    telemetry_metric.h telemetry_metric.cpp
    telemetry_metrics.h telemetry_metrics.cpp
    telemetry_sample.h telemetry_sample.cpp
    route_hop.h
    traceroute_result.h traceroute_result.cpp
    route_leg.h route_leg.cpp
    radio_stats.h radio_stats.cpp
    node_area.h
    node_filter.h node_filter.cpp
    node_layout.h node_layout.cpp
    node_facts.h node_facts.cpp
    hardware_catalogue.h hardware_catalogue.cpp
    displayed_position.h displayed_position.cpp
    map_point.h map_point.cpp
  LIBS
    tm_proto tm_geo tm_map_rules tm_json tm_store Qt6::Core)

file(GLOB tm_hardware_pictures CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/assets/hw/*.svg)
qt_add_resources(tm_node_rules "hardware_pictures"
  PREFIX "/"
  BASE ${PROJECT_SOURCE_DIR}/src
  FILES ${tm_hardware_pictures})
