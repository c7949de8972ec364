# Mesh data logic (tm_mesh): the packet router that turns every received frame into writes on
# the active node database.
tarvolt_add_library(tm_mesh
  SOURCES
    packet_router.h packet_router.cpp
  LIBS
    tm_store tm_queries tm_node_dbs tm_proto tm_radio tm_map_rules tm_json Qt6::Core)
