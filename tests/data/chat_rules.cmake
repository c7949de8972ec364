# Tests of the chat rules over message rows built in memory.
tarvolt_add_test(chat_rules_test
  SOURCES
    chat_rules/message_rows.h
    chat_rules/read_marker_test.cpp
    chat_rules/bubble_groups_test.cpp
    chat_rules/chat_days_test.cpp
    chat_rules/emoji_text_test.cpp
    chat_rules/message_facts_test.cpp
    chat_rules/reactions_test.cpp
    chat_rules/recent_reactions_test.cpp
    chat_rules/message_filter_test.cpp
    chat_rules/chat_search_test.cpp
  LIBS tm_chat_rules)
target_include_directories(chat_rules_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
