# Tests of the node commands and position sharing: against a scripted packet sender on a real
# node database file, and end to end through a radio session and the fake radio over TCP.
tarvolt_add_test(actions_test
  SOURCES
    actions/actions_fixture.h
    actions/node_actions_test.cpp
    actions/node_helpers_test.cpp
    actions/position_sharer_test.cpp
    actions/radio_flow_test.cpp
  LIBS tm_actions tm_fake_radio tm_transport_fakes Qt6::Network)
target_compile_definitions(actions_test PRIVATE TARVOLT_TEST_LINK_HOST="${TARVOLT_LINK_HOST}")
