# mesh_test: the packet router and the announced public-key rule (tm_mesh), on real node and
# application databases in a temporary folder.
file(GLOB mesh_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/mesh/*_test.cpp)
tarvolt_add_test(mesh_test SOURCES ${mesh_test_sources} LIBS tm_mesh)
