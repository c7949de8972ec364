# Tests of the map rules: map styles and tile sources, the tile cache (in temporary folders),
# chart scaling, jamming zones and the ordered JSON writer.
tarvolt_add_test(map_rules_test
  SOURCES
    map_rules/map_style_test.cpp
    map_rules/tile_cache_test.cpp
    map_rules/telemetry_chart_scale_test.cpp
    map_rules/ordered_json_object_test.cpp
    map_rules/jammer_zones_test.cpp
  LIBS tm_map_rules)
