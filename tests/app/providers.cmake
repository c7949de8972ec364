# The provider container, the frame pipeline and the automatic connection, end to end against the
# fake radio on 127.0.0.1.
tarvolt_add_test(frame_pipeline_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_pipeline_test.cpp
  LIBS tm_providers)
tarvolt_add_test(provider_container_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/provider_container_test.cpp
  LIBS tm_providers tm_fake_radio)
# The real program with a fake radio stored as the most recent connection.
tarvolt_add_test(startup_program_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_program_test.cpp
  LIBS tm_store
  TIMEOUT 120)
add_dependencies(startup_program_test tarvolt_mesh app fake_radio)
