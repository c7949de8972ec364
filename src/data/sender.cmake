# Outgoing messages (tm_sender): the message sender with its delivery outcomes, the delivery
# state shown in the chat, the direct-message rule, the UTF-8 size of radio texts, the split of
# long texts into numbered parts and the ping guard.
tarvolt_add_library(tm_sender
  SOURCES
    message_bytes.h message_bytes.cpp
    message_send_error.h message_send_error.cpp
    direct_block.h direct_block.cpp
    delivery.h delivery.cpp
    message_sender.h message_sender.cpp
    message_split.h message_split.cpp
    ping_guard.h ping_guard.cpp
  LIBS tm_radio tm_store tm_queries tm_proto Qt6::Core)
