# The frame pipeline: a node-database download committed frame by frame, against the same frames
# with their writes grouped under shared commits.
tarvolt_add_bench(frame_pipeline_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_pipeline_bench.cpp LIBS tm_providers)
