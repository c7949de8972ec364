# Node commands and position sharing (tm_actions): the sharing of the computer's position with the
# own radio.
tarvolt_add_library(tm_actions
  SOURCES
    coordinate_units.h coordinate_units.cpp
    position_fix.h
    position_sharer.h position_sharer.cpp
  LIBS
    tm_radio tm_store tm_geo tm_proto Qt6::Core)
