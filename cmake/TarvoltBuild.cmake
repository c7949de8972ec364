# How the project's code is compiled. Everything that keeps a clean build short lives here and in
# TarvoltTesting.cmake, so that new libraries and tests get it without asking:
#
# - Unity builds: a library's sources are compiled in batches of TARVOLT_UNITY_BATCH_SIZE, one
#   compiler run per batch, so the shared headers are read once per batch instead of once per
#   file. Names in an anonymous namespace or declared static share the batch: give helpers
#   names that say what they do, not `_write` or `Row`. A file that cannot share a batch is
#   marked with the source property SKIP_UNITY_BUILD_INCLUSION.
# - Precompiled headers: the protocol's generated headers, the Qt Core headers and the standard
#   library are compiled once for the libraries (on tm_proto) and once for the tests (on
#   tm_test_pch) and reused by every other target. GCC takes a precompiled header only when the
#   reusing target has the same code generation options (position independence, debug level)
#   and defines at least its macros; otherwise it warns ("not used because …") and the target
#   still builds, only slower.
# - Tests and test helpers carry no debug information and are not optimised
#   (TARVOLT_TEST_COMPILE_OPTIONS): their code is compiled often, runs briefly and is debugged
#   rarely, and GoogleTest's macros cost the optimiser most of a test file's compile time. The
#   libraries they test are the program's own, built once for both. Benchmarks keep their
#   optimisation and drop only the debug information.
# - TARVOLT_OPTIMIZATION, when set, replaces the build type's optimisation everywhere but in the
#   tests (which stay at -O0). scripts/test builds with clang++ at -O0 in a folder of its own:
#   a clean build takes a third less time than with g++ at -Og (a unit of the screens' code about
#   half), and the tests' results do not depend on the optimiser. The program that scripts/run builds keeps g++ at -O2, and so do
#   the benchmarks' figures (see bench/).
# - The libraries carry line tables only (TARVOLT_DEBUG_OPTIONS): a backtrace or a profile still
#   names functions, files and lines, at a third less compile time than full debug information
#   (for a full debugging session, configure with -DTARVOLT_DEBUG_OPTIONS=-g).
# - The protocol's generated code carries no debug information.
# - Debug information stays in a .dwo file beside each object (TARVOLT_SPLIT_DWARF): the linker
#   neither reads nor copies it, so linking the 50 test programs and `app` is cheap; gdb finds the
#   .dwo files in the build folder.
# - mold links (TARVOLT_LINKER; scripts/setup installs it): many times faster than ld.bfd on
#   programs that link every layer library.
#
# - moc sees only the project's and Qt's headers (tarvolt_moc_without_system_headers): it reads
#   every header a class header includes, and given the compiler's own include folders it would
#   read the standard library and every system header again for each class, at three times the
#   cost. Nothing moc needs comes from there: the Qt macros it expands are Qt's own headers.
# - A shared library (the deliverable `app`) exports only what its own sources mark for export:
#   the symbols of the static layer libraries linked into it stay local (--exclude-libs). Loading
#   it then binds none of them by name (each exported symbol costs the dynamic loader a lookup
#   and every reference to it a symbol relocation), and the linker resolves its internal calls
#   and data directly. Libraries it names but never uses are not loaded with it (--as-needed).
#
# TARVOLT_UNITY_BUILD=OFF and TARVOLT_PCH=OFF give the plain per-file build, e.g. to check that
# every file includes what it uses.

option(TARVOLT_UNITY_BUILD "Compile each library's sources in batches (unity build)" ON)
set(TARVOLT_UNITY_BATCH_SIZE 16 CACHE STRING "Most sources of one library compiled together in a unity build")
option(TARVOLT_PCH "Precompile the protocol, Qt Core and standard headers" ON)
set(TARVOLT_TEST_COMPILE_OPTIONS -O0 -g0 CACHE STRING
  "Compile options of tests and test helpers (after the build type's own)")
set(TARVOLT_DEBUG_OPTIONS -g1 CACHE STRING
  "How much debug information the build type's -g gives every target (tests override it)")
option(TARVOLT_SPLIT_DWARF "Keep debug information in .dwo files beside the objects" ON)
# g++ 12 writes split units as DWARF 5, whose skeletons, as mold links them, valgrind 3.19 takes
# for corrupted debug information and stops on (callgrind of the program or of a bench): DWARF 4
# keeps them readable. Given before the level, which it would otherwise raise to -g2. clang's
# split units read well as they are.
if(TARVOLT_SPLIT_DWARF AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-gdwarf-4>)
endif()
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${TARVOLT_DEBUG_OPTIONS}>")
set(TARVOLT_OPTIMIZATION "" CACHE STRING
  "Optimisation of everything but the tests, after the build type's own (e.g. -Og); empty keeps the build type's")
if(TARVOLT_OPTIMIZATION)
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${TARVOLT_OPTIMIZATION}>")
endif()

set(TARVOLT_LINKER mold CACHE STRING "Linker the compiler driver uses (-fuse-ld=<name>); empty for its default")

if(TARVOLT_SPLIT_DWARF)
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-gsplit-dwarf>)
endif()
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,--exclude-libs,ALL -Wl,--as-needed")
endif()
if(TARVOLT_LINKER)
  find_program(TARVOLT_LINKER_PROGRAM NAMES ld.${TARVOLT_LINKER} ${TARVOLT_LINKER})
  if(TARVOLT_LINKER_PROGRAM)
    add_link_options(-fuse-ld=${TARVOLT_LINKER})
  else()
    message(STATUS "Linker ${TARVOLT_LINKER} not found (scripts/setup installs it): the default linker links")
  endif()
endif()

# Headers compiled once for every library. Only headers from tm_proto's own dependencies (Qt
# Core, protobuf, the standard library) belong here: tm_proto hosts the precompiled header.
set(TARVOLT_LIBRARY_PCH_HEADERS
  <algorithm> <chrono> <functional> <memory> <optional> <stdexcept> <utility> <vector>
  <QByteArray> <QDateTime> <QFuture> <QHash> <QList> <QMap> <QObject> <QPointer> <QPromise>
  <QSet> <QString> <QStringList> <QTimer> <QVariant>
  ${PROJECT_SOURCE_DIR}/src/core/proto/messages.h)

# ccache can reuse results of compiles that use a precompiled header only when told that the
# header's timestamps and the macros it defines are covered by its own hash.
if(CCACHE_PROGRAM AND TARVOLT_PCH)
  set(_tarvolt_launcher env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${_tarvolt_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_tarvolt_launcher})
  # Clang checks a precompiled header against its headers' timestamps, which a header from the
  # cache does not have.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
  endif()
endif()

# A precompiled header that cannot be used is a slow build, not a broken one.
if(TARVOLT_PCH)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-error=invalid-pch>)
endif()

# tarvolt_unity_build(<target> [BATCH n])
# Compiles the target's sources in batches.
function(tarvolt_unity_build target)
  cmake_parse_arguments(ARG "" "BATCH" "" ${ARGN})
  if(NOT TARVOLT_UNITY_BUILD)
    return()
  endif()
  if(NOT ARG_BATCH)
    set(ARG_BATCH ${TARVOLT_UNITY_BATCH_SIZE})
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ARG_BATCH})
  # A batch includes its sources like headers, and GCC takes a class of one source deriving from
  # a fixture in that source's anonymous namespace for a header's class doing so.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
endfunction()

# tarvolt_moc_follows_sources(<target> <sources>)
# Sources found by file(GLOB CONFIGURE_DEPENDS) come and go without the folder's CMakeLists.txt
# changing, and CMake's moc step only reruns when that file or a known source changes: a class
# in a new file would get no moc code ("undefined reference to vtable"). When the list of
# sources differs from the last configure, the moc step's stamp goes, so it runs again.
function(tarvolt_moc_follows_sources target sources)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}_sources.txt)
  set(previous "")
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
  endif()
  if(NOT previous STREQUAL "${sources}")
    file(WRITE ${list_file} "${sources}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# tarvolt_library_pch(<target>)
# The libraries' precompiled header: made on tm_proto, reused by every other library.
function(tarvolt_library_pch target)
  if(NOT TARVOLT_PCH)
    return()
  endif()
  if(target STREQUAL "tm_proto")
    target_precompile_headers(${target} PRIVATE ${TARVOLT_LIBRARY_PCH_HEADERS})
  else()
    target_precompile_headers(${target} REUSE_FROM tm_proto)
  endif()
endfunction()

# tarvolt_add_library(<name> SOURCES ... [LIBS ...] [PRIVATE_LIBS ...] [NO_UNITY])
# One static layer library. Every layer is linked whole into the shared library `app`
# and directly into the tests, so each is built position independent. LIBS are the libraries its
# headers use, passed on to whoever links it; PRIVATE_LIBS only its sources use (a layer above
# does not reach them through it). NO_UNITY compiles each source on its own (for sources that
# share names in their anonymous namespaces).
function(tarvolt_add_library name)
  cmake_parse_arguments(ARG "NO_UNITY" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  if(ARG_PRIVATE_LIBS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_LIBS})
  endif()
  if(NOT ARG_NO_UNITY)
    tarvolt_unity_build(${name})
  endif()
  tarvolt_library_pch(${name})
  tarvolt_moc_follows_sources(${name} "${ARG_SOURCES}")
  # A library whose headers declare no Qt meta-object gets an empty moc source: compiling it
  # without the precompiled header spares the seconds of loading that header.
  set(meta_objects FALSE)
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(source ${source} ABSOLUTE)
    get_filename_component(extension ${source} LAST_EXT)
    if(extension STREQUAL ".cpp")
      string(REGEX REPLACE "\\.cpp$" ".h" source ${source})
    endif()
    if(source MATCHES "\\.h$" AND EXISTS ${source})
      file(STRINGS ${source} found REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
      if(found)
        set(meta_objects TRUE)
        break()
      endif()
    endif()
  endforeach()
  if(NOT meta_objects)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
      TARGET_DIRECTORY ${name} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# tarvolt_moc_without_system_headers()
# Called once all targets exist: every target that runs moc gets a moc that drops the compiler's
# implicit include folders from its command line (CMake passes them to moc since Qt 5).
function(tarvolt_moc_without_system_headers)
  get_target_property(moc Qt6::moc IMPORTED_LOCATION)
  # The wrapper is a shell script: a Windows host runs moc as it is.
  if(NOT moc OR NOT CMAKE_HOST_UNIX)
    return()
  endif()
  set(cases "")
  foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    string(APPEND cases "    -I${dir}) ;;\n")
  endforeach()
  set(wrapper ${CMAKE_BINARY_DIR}/moc_without_system_headers)
  file(CONFIGURE OUTPUT ${wrapper} @ONLY CONTENT [=[#!/bin/sh
# Qt's moc without the compiler's own include folders (see cmake/TarvoltBuild.cmake).
for argument; do
  shift
  case "$argument" in
@cases@    *) set -- "$@" "$argument" ;;
  esac
done
exec "@moc@" "$@"
]=])
  file(CHMOD ${wrapper} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
  _tarvolt_moc_wrap_directory(${CMAKE_SOURCE_DIR} ${wrapper})
endfunction()

function(_tarvolt_moc_wrap_directory dir wrapper)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    _tarvolt_moc_wrap_directory(${subdirectory} ${wrapper})
  endforeach()
endfunction()
