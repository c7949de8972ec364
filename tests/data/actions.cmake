# Tests of position sharing against a scripted packet sender on a real node database file.
tarvolt_add_test(actions_test
  SOURCES
    actions/actions_fixture.h
    actions/position_sharer_test.cpp
  LIBS tm_actions tm_fake_radio Qt6::Network)
