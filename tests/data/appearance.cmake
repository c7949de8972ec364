# Tests of the appearance choices and the settings search.
tarvolt_add_test(appearance_test
  SOURCES
    appearance/appearance_test.cpp
    appearance/settings_search_test.cpp
  LIBS tm_appearance)
