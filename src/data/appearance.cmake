#Appearance choices(theme, accent, mention colour, screen orientation) and the settings search.
tarvolt_add_library(
    tm_appearance SOURCES appearance.h appearance.cpp settings_search.h settings_search.cpp LIBS Qt6::Core)
