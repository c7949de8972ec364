# Mesh data logic (tm_mesh): the packet router that turns every received frame into writes on
# the active node database, and the announced public-key rule it applies.
tarvolt_add_library(tm_mesh
  SOURCES
    key_update.h key_update.cpp
    packet_router.h packet_router.cpp
  LIBS
    tm_store tm_proto tm_radio tm_map_rules tm_json Qt6::Core)
