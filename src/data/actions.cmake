# Node commands and position sharing (tm_actions): the per-node commands of the node screens
# with the contact link of a node, and the sharing of the computer's position with the own radio.
#
# The contact link points to the mesh project's public link host, a build setting (a bare host
# name, as used in https addresses).
set(TARVOLT_LINK_HOST "durazodaze.org" CACHE STRING
  "Public link host of the mesh project (bare host name) that contact links point to")
if(NOT TARVOLT_LINK_HOST MATCHES "^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*$")
  message(FATAL_ERROR "TARVOLT_LINK_HOST must be a bare host name, got '${TARVOLT_LINK_HOST}'")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/contact_link_settings.h.in
  ${CMAKE_CURRENT_BINARY_DIR}/generated_actions/data/contact_link_settings.h @ONLY)

tarvolt_add_library(tm_actions
  SOURCES
    coordinate_units.h coordinate_units.cpp
    node_action_error.h node_action_error.cpp
    traceroute_sent.h
    node_actions.h node_actions.cpp
    position_fix.h
    position_sharer.h position_sharer.cpp
  LIBS
    tm_sender tm_radio tm_store tm_queries tm_node_rules tm_geo tm_proto Qt6::Core)
# The generated setting stays private: only the contact link reads it.
target_include_directories(tm_actions PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated_actions)
