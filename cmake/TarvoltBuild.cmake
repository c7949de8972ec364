# tarvolt_add_library(<name> SOURCES ... [LIBS ...])
# One static layer library. Every layer is linked whole into the shared library `app`
# and directly into the tests, so each is built position independent.
function(tarvolt_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()
