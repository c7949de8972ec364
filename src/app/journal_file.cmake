# tm_journal_file: the journal's copy on disk (journal.log and journal.1.log in the support folder).
tarvolt_add_library(tm_journal_file
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/journal_file.h ${CMAKE_CURRENT_LIST_DIR}/journal_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/journal_file_error.h ${CMAKE_CURRENT_LIST_DIR}/journal_file_error.cpp
  LIBS Qt6::Core tm_radio)
