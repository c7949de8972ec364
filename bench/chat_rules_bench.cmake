# The chat rules: the word filter over a large feed and the search within a chat.
tarvolt_add_bench(chat_rules_bench SOURCES chat_rules_bench.cpp LIBS tm_chat_rules)
