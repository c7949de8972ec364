tarvolt_add_test(journal_file_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/journal_file_test.cpp
  LIBS tm_journal_file)
