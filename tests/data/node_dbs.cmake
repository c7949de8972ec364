# node_dbs_test: node databases (list "db.nodes", move from a single file, the store's list,
# export, import and delete, checks of imported files, the switch of the active database) and
# the announced-key rule. Every test works in a temporary documents folder.
file(GLOB node_dbs_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/node_dbs/*_test.cpp)
tarvolt_add_test(node_dbs_test SOURCES ${node_dbs_test_sources} ${CMAKE_CURRENT_SOURCE_DIR}/node_dbs/node_dbs_fixture.h
  LIBS tm_node_dbs)
target_compile_definitions(node_dbs_test PRIVATE TARVOLT_FIXTURES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures")
