# Outgoing messages (tm_sender): the message sender with its delivery outcomes, the delivery
# state shown in the chat, the direct-message rule and the UTF-8 size of radio texts.
tarvolt_add_library(tm_sender
  SOURCES
    message_bytes.h message_bytes.cpp
    message_send_error.h message_send_error.cpp
    direct_block.h direct_block.cpp
    delivery.h delivery.cpp
    message_sender.h message_sender.cpp
  LIBS tm_radio tm_store tm_queries tm_proto Qt6::Core)
