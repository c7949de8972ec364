# The local store in two libraries:
# - tm_sql: the SQLite layer (src/data/sql/: connection, per-handle thread, live queries), the
#   stored date-time form and the schema with its versions and upgrades;
# - tm_store: AppDatabase and everything in src/data/store/ (rows, partial rows, tables,
#   settings, recent connections, secure key store). New files there join by themselves.
file(GLOB tm_sql_sources CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/sql/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/sql/*.h)
tarvolt_add_library(tm_sql
  SOURCES
    ${tm_sql_sources}
    ${CMAKE_CURRENT_SOURCE_DIR}/date_time_text.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/date_time_text.h
    ${CMAKE_CURRENT_SOURCE_DIR}/schema.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/schema.h
    ${CMAKE_CURRENT_SOURCE_DIR}/schema_migration.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/schema_migration.h
  LIBS SQLite::SQLite3 Qt6::Core)

file(GLOB tm_store_sources CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/store/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/store/*.h)
tarvolt_add_library(tm_store
  SOURCES
    ${tm_store_sources}
    ${CMAKE_CURRENT_SOURCE_DIR}/app_database.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/app_database.h
  LIBS tm_sql Qt6::Core qt6keychain)
