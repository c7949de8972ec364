# The packet router: a node-database download and a stream of texts fed frame by frame, against
# a bulk insert of the rows it stored.
tarvolt_add_bench(router_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/router_bench.cpp LIBS tm_mesh)
