# Run by ctest before it runs the tests (see tarvolt_discover_suites in TarvoltTesting.cmake): lists
# the test program's cases and adds one ctest test a test suite, named <program>:<suite>, which runs
# the suite's cases in one process. Expects PROGRAM, NAME, WORKING_DIRECTORY, TIMEOUT (of one case),
# PROPERTIES (a flat list) and OUTPUT (the file of ctest commands it writes).
if(NOT EXISTS "${PROGRAM}")
  file(WRITE "${OUTPUT}" "add_test([=[${NAME}:NOT_BUILT]=] [=[${NAME}:NOT_BUILT]=])\n")
  return()
endif()
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  TIMEOUT 60
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${listing}\n${errors}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(cases_${suite} 0)
  elseif(line MATCHES "^  [^ ]" AND suite)
    math(EXPR cases_${suite} "${cases_${suite}} + 1")
  endif()
endforeach()

set(commands "")
foreach(suite IN LISTS suites)
  # A suite may take as long as its cases one after another, up to three of them.
  set(cases ${cases_${suite}})
  if(cases GREATER 3)
    set(cases 3)
  endif()
  math(EXPR timeout "${TIMEOUT} * ${cases}")
  set(test "${NAME}:${suite}")
  string(APPEND commands "add_test([=[${test}]=] [=[${PROGRAM}]=] [=[--gtest_filter=${suite}.*]=])\n"
    "set_tests_properties([=[${test}]=] PROPERTIES WORKING_DIRECTORY [=[${WORKING_DIRECTORY}]=]"
    " SKIP_RETURN_CODE 77 TIMEOUT ${timeout}")
  set(key "")
  foreach(item IN LISTS PROPERTIES)
    if(NOT key)
      set(key "${item}")
    else()
      string(APPEND commands " ${key} [=[${item}]=]")
      set(key "")
    endif()
  endforeach()
  string(APPEND commands ")\n")
endforeach()
file(WRITE "${OUTPUT}" "${commands}")
