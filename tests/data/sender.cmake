# sender_test: outgoing messages (tm_sender): the sender end to end against the fake radio over
# TCP on 127.0.0.1 with a node database in a temporary folder, its outcomes and delivery marks,
# the settling of stale pending rows, the split of long texts and the ping guard.
file(GLOB sender_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sender/*_test.cpp)
tarvolt_add_test(sender_test
  SOURCES ${sender_test_sources} ${CMAKE_CURRENT_SOURCE_DIR}/sender/sender_fixture.h
  LIBS tm_sender tm_fake_radio tm_transport_fakes Qt6::Network)
