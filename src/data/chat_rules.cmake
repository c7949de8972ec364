# Chat rules (tm_chat_rules): read marks, bubble grouping, day separators, message facts,
# emoji-only texts, reactions and recent reactions, the word filter and chat search. Plain
# functions over message rows; no database, radio or clock.
tarvolt_add_library(tm_chat_rules
  SOURCES
    read_marker.h read_marker.cpp
    bubble_groups.h bubble_groups.cpp
    chat_days.h chat_days.cpp
    emoji_text.h emoji_text.cpp
    message_facts.h message_facts.cpp
    reactions.h reactions.cpp
    recent_reactions.h recent_reactions.cpp
    message_filter.h message_filter.cpp
    chat_search.h chat_search.cpp
  LIBS tm_store tm_proto Qt6::Core)
