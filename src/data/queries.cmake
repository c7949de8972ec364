# Chat and node queries (tm_queries): the message, channel and node reads and bulk writes of
# AppDatabase. The methods are declared on AppDatabase (app_database.h) and defined here, so
# code that calls them links tm_queries besides tm_store.
file(GLOB tm_queries_sources CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/queries/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/queries/*.h)
tarvolt_add_library(tm_queries
  SOURCES
    ${tm_queries_sources}
    ${CMAKE_CURRENT_SOURCE_DIR}/app_database_queries.cpp
  LIBS tm_store tm_proto Qt6::Core)
