# Stored JSON texts with a fixed key order (QJsonObject sorts keys).
tarvolt_add_library(tm_json
  SOURCES
    ordered_json_object.h ordered_json_object.cpp
    stored_json.h stored_json.cpp
  LIBS Qt6::Core)
