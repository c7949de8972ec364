# sql_test: the SQLite layer, date-times and the schema with its upgrades (tm_sql).
# store_test: AppDatabase and the tables, settings and recent connections (tm_store).
# Migration fixtures are SQL scripts run through the sqlite3 command-line tool at test time.
find_program(TARVOLT_SQLITE3_CLI sqlite3)
if(NOT TARVOLT_SQLITE3_CLI)
  set(TARVOLT_SQLITE3_CLI sqlite3)
endif()

file(GLOB sql_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sql/*_test.cpp)
tarvolt_add_test(sql_test SOURCES ${sql_test_sources} LIBS tm_sql)
target_compile_definitions(sql_test PRIVATE
  TARVOLT_FIXTURES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
  TARVOLT_SQLITE3_CLI="${TARVOLT_SQLITE3_CLI}")

file(GLOB store_test_sources CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/store/*_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/app_database_test.cpp)
if(store_test_sources)
  tarvolt_add_test(store_test SOURCES ${store_test_sources} LIBS tm_store)
  target_compile_definitions(store_test PRIVATE
    TARVOLT_FIXTURES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
    TARVOLT_SQLITE3_CLI="${TARVOLT_SQLITE3_CLI}")
endif()
