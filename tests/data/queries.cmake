# queries_test: the chat and node queries of AppDatabase (tm_queries).
file(GLOB queries_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/queries/*_test.cpp)
if(queries_test_sources)
  tarvolt_add_test(queries_test SOURCES ${queries_test_sources} LIBS tm_queries)
endif()
