# tm_mirror_config: the mirror service's settings as a value (enabled flag and address) and the
# normalisation of the address to the service's base address.
tarvolt_add_library(tm_mirror_config
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/mirror_config.h ${CMAKE_CURRENT_LIST_DIR}/mirror_config.cpp
  LIBS Qt6::Core)
