tarvolt_add_test(mirror_config_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mirror_config_test.cpp
  LIBS tm_mirror_config)
