# Tests of the node rules: telemetry metrics and samples, traceroute results and radio statistics,
# the node filter, row layout and facts, the hardware catalogue with its pictures, displayed
# positions and map points.
tarvolt_add_test(node_rules_test
  SOURCES
    node_rules/node_rows.h
    node_rules/telemetry_test.cpp
    node_rules/traceroute_test.cpp
    node_rules/node_filter_test.cpp
    node_rules/node_layout_test.cpp
    node_rules/node_facts_test.cpp
    node_rules/hardware_catalogue_test.cpp
    node_rules/displayed_position_test.cpp
    node_rules/map_point_test.cpp
  LIBS tm_node_rules)
