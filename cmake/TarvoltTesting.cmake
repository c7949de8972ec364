# Tests and their helpers. Compile options, the tests' precompiled header and unity builds are
# set here (see TarvoltBuild.cmake for why).

# Headers compiled once for every test program and test helper, hosted by tm_test_pch
# (tests/support). Only headers of tm_test_pch's own dependencies belong here.
set(TARVOLT_TEST_PCH_HEADERS
  ${TARVOLT_LIBRARY_PCH_HEADERS}
  <gtest/gtest.h> <gmock/gmock.h>
  <QCoreApplication> <QDeadlineTimer> <QDir> <QElapsedTimer> <QFile> <QFileInfo> <QTemporaryDir>)

# tarvolt_test_target(<target> [UNITY] [NO_PCH])
# What every test program and test helper gets: the tests' compile options
# and, unless NO_PCH (targets without GoogleTest), their precompiled header; with UNITY, a unity
# build too.
function(tarvolt_test_target target)
  cmake_parse_arguments(ARG "UNITY;NO_PCH" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${TARVOLT_TEST_COMPILE_OPTIONS}>)
  if(TARVOLT_PCH AND NOT ARG_NO_PCH)
    if(target STREQUAL "tm_test_pch")
      target_precompile_headers(${target} PRIVATE ${TARVOLT_TEST_PCH_HEADERS})
    else()
      target_precompile_headers(${target} REUSE_FROM tm_test_pch)
    endif()
  endif()
  if(ARG_UNITY)
    tarvolt_unity_build(${target} BATCH ${TARVOLT_TEST_UNITY_BATCH_SIZE})
  endif()
endfunction()

set(TARVOLT_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TarvoltTestSuites.cmake)

# Most test sources of one program compiled together in a unity build. As large as the libraries'
# batches: unoptimised, a test batch's time is mostly reading headers, which a batch shares.
set(TARVOLT_TEST_UNITY_BATCH_SIZE 16 CACHE STRING "Most test sources of one program compiled together in a unity build")

# tarvolt_add_test(<name> SOURCES ... [LIBS ...] [GUI] [NO_UNITY] [EACH_CASE] [LABELS ...]
#                  [TIMEOUT s] [RESOURCE_LOCK name] [COST n])
# A GoogleTest program. Plain tests run with a QCoreApplication; GUI tests get a QApplication
# and run on the display that the test command provides (Xvfb). Its sources are compiled in
# unity batches (see TarvoltBuild.cmake for what that asks of names in anonymous namespaces);
# NO_UNITY compiles them one by one. RESOURCE_LOCK names a machine-wide peer the tests start (such
# as the one avahi-daemon a machine can run): ctest never runs two tests holding the same lock
# at once. COST marks a long test: ctest starts the costliest first, so a long test does not run
# alone at the end of a fresh build's first run (which has no timings yet). Each test suite is
# one ctest test (tarvolt_discover_suites); EACH_CASE makes each case one instead, for long cases
# that should run side by side.
function(tarvolt_add_test name)
  cmake_parse_arguments(ARG "GUI;NO_UNITY;EACH_CASE" "TIMEOUT;RESOURCE_LOCK;COST" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE tm_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE tm_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tm_test_support GTest::gtest GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(ARG_NO_UNITY)
    tarvolt_test_target(${name})
  else()
    tarvolt_test_target(${name} UNITY)
  endif()
  tarvolt_moc_follows_sources(${name} "${ARG_SOURCES}")
  # The moc step's own source is nearly always empty in a test program (test classes are moc'ed
  # into their .cpp): loading the 270 MB precompiled header costs it seconds for nothing.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
    TARGET_DIRECTORY ${name} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # The test mains set XDG_RUNTIME_DIR, TARVOLT_BIN_DIR, TARVOLT_SOURCE_DIR and, for plain
  # tests, QT_QPA_PLATFORM=offscreen themselves (discovered tests cannot carry a list of variables).
  # The discovered tests' properties travel as one flat list: a property without a value would
  # take the next one's name as its value, so only properties with values are passed.
  set(properties TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  if(ARG_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  if(ARG_COST)
    list(APPEND properties COST ${ARG_COST})
  endif()
  if(ARG_EACH_CASE)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ${properties})
  else()
    list(REMOVE_AT properties 0 1)
    tarvolt_discover_suites(${name} TIMEOUT ${ARG_TIMEOUT} PROPERTIES ${properties})
  endif()
endfunction()

# tarvolt_discover_suites(<target> TIMEOUT s [PROPERTIES <name> <value> ...])
# One ctest test a test suite of the GoogleTest program <target>, named <target>:<suite>: the
# suite's cases run one after another in one process. Starting a test program costs a tenth of
# a second or more (loading Qt, an X server for GUI tests), more than most cases take, and the
# cases of a suite share a fixture anyway. A suite whose cases were all skipped is reported as
# skipped (the test main ends with 77). TIMEOUT is one case's; a suite gets it once a case, up
# to three times. The list of suites is read from the program when ctest starts, after each
# build of it (as gtest_discover_tests does in its PRE_TEST mode).
function(tarvolt_discover_suites target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "PROPERTIES" ${ARGN})
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(PROGRAM [=[$<TARGET_FILE:${target}>]=])
if(NOT EXISTS [=[${suites_file}]=] OR NOT EXISTS \"\${PROGRAM}\" OR \"\${PROGRAM}\" IS_NEWER_THAN [=[${suites_file}]=])
  set(NAME [=[${target}]=])
  set(WORKING_DIRECTORY [=[${CMAKE_CURRENT_BINARY_DIR}]=])
  set(TIMEOUT ${ARG_TIMEOUT})
  set(PROPERTIES [=[${ARG_PROPERTIES}]=])
  set(OUTPUT [=[${suites_file}]=])
  include([=[${TARVOLT_TEST_SUITES_SCRIPT}]=])
endif()
include([=[${suites_file}]=])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
