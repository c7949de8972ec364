# tm_providers: the provider container that owns every long-lived object of the program, the
# frame pipeline that carries the radio's frames into the node database, the automatic
# connection at start, the mirror settings value and the screen clock.
tarvolt_add_library(tm_providers
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/provider_container.h ${CMAKE_CURRENT_LIST_DIR}/provider_container.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frame_pipeline.h ${CMAKE_CURRENT_LIST_DIR}/frame_pipeline.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup_connect.h ${CMAKE_CURRENT_LIST_DIR}/startup_connect.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mirror_settings.h ${CMAKE_CURRENT_LIST_DIR}/mirror_settings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen_clock.h ${CMAKE_CURRENT_LIST_DIR}/screen_clock.cpp
  LIBS
    tm_journal_file tm_radio tm_transport tm_store tm_node_dbs tm_mesh tm_sender tm_mirror_config Qt6::Core)
