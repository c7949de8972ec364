# tarvolt_add_test(<name> SOURCES ... [LIBS ...] [GUI] [LABELS ...] [TIMEOUT s])
# A GoogleTest program. Plain tests run with a QCoreApplication; GUI tests get a QApplication
# and run on the display that the test command provides (Xvfb).
function(tarvolt_add_test name)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE tm_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE tm_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tm_test_support GTest::gtest GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # The test mains set XDG_RUNTIME_DIR, TARVOLT_BIN_DIR, TARVOLT_SOURCE_DIR and, for plain
  # tests, QT_QPA_PLATFORM=offscreen themselves (discovered tests cannot carry a list of variables).
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}")
endfunction()
