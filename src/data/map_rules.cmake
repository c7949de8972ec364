# Map rules (tm_map_rules): map styles and tile sources, the on-disk tile cache, telemetry
# chart scaling and jamming zones.
#
# Tile servers are build settings. The program's own tile service serves "/osm/…" and "/topo/…"
# and falls back to the public servers; left empty, the public servers are used directly.
# The dark style's CDN access key is kept out of the sources: pass it at configure time.
set(TARVOLT_OWN_TILE_SERVER "" CACHE STRING
  "Base address (https) of the program's own tile service; empty: public tile servers only")
set(TARVOLT_OSM_TILE_SERVER "https://tile.openstreetmap.org" CACHE STRING
  "Base address (https) of the public OpenStreetMap tile server")
set(TARVOLT_TOPO_TILE_SERVER "https://a.tile.opentopomap.org" CACHE STRING
  "Base address (https) of the public OpenTopoMap tile server")
set(TARVOLT_CARTO_TILE_SERVER "https://{s}.basemaps.cartocdn.com" CACHE STRING
  "Base address (https, {s} for the subdomain) of the dark basemap CDN")
set(TARVOLT_CARTO_ACCESS_KEY "" CACHE STRING
  "Access key of the dark basemap CDN: 3 characters, _, 4 characters, _, a digit, _, 24 hex digits")
mark_as_advanced(TARVOLT_CARTO_ACCESS_KEY)

foreach(_server TARVOLT_OWN_TILE_SERVER TARVOLT_OSM_TILE_SERVER TARVOLT_TOPO_TILE_SERVER TARVOLT_CARTO_TILE_SERVER)
  set(_address "${${_server}}")
  if(_server STREQUAL "TARVOLT_OWN_TILE_SERVER" AND _address STREQUAL "")
    continue()
  endif()
  if(NOT _address MATCHES "^https://[A-Za-z0-9.:_{}-]+(/[A-Za-z0-9._~/-]*)?$")
    message(FATAL_ERROR "${_server} must be an https address without query or quotes, got '${_address}'")
  endif()
endforeach()
# CMake's expressions have no counted repeats: spell them out.
string(REPEAT "[A-Za-z0-9]" 3 _key_part1)
string(REPEAT "[A-Za-z0-9]" 4 _key_part2)
string(REPEAT "[0-9a-f]" 24 _key_part4)
if(NOT TARVOLT_CARTO_ACCESS_KEY STREQUAL ""
   AND NOT TARVOLT_CARTO_ACCESS_KEY MATCHES "^${_key_part1}_${_key_part2}_[0-9]_${_key_part4}$")
  message(FATAL_ERROR "TARVOLT_CARTO_ACCESS_KEY does not have the form xxx_xxxx_n_<24 hex digits>")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/tile_server_settings.h.in
  ${CMAKE_CURRENT_BINARY_DIR}/generated_map_rules/data/tile_server_settings.h @ONLY)

tarvolt_add_library(tm_map_rules
  SOURCES
    map_style.h map_style.cpp
    tile_source.h tile_source.cpp
    tile_cache.h tile_cache.cpp
    telemetry_chart_scale.h telemetry_chart_scale.cpp
    jammer_zones.h jammer_zones.cpp
  LIBS
    tm_geo tm_json Qt6::Core)
# The generated settings stay private: only the tile source rules read them.
target_include_directories(tm_map_rules PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated_map_rules)
