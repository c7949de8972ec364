# Image service client (tm_images): signed uploads, reports and deletions of chat pictures.
#
# The service's address, its X25519 public key (Base64) and the key-derivation label it shares with
# this program are build settings. An empty address builds the program without an image service.
set(TARVOLT_IMAGE_SERVICE_BASE "" CACHE STRING
  "Base address of the image service (https, ending in /); empty: no image service")
set(TARVOLT_IMAGE_SERVICE_PUBLIC_KEY "" CACHE STRING
  "X25519 public key of the image service, 32 bytes in Base64")
set(TARVOLT_IMAGE_SERVICE_LABEL "tarvolt-images-sig-v01" CACHE STRING
  "Key-derivation label shared with the image service: 22 printable ASCII characters")

set(_label "${TARVOLT_IMAGE_SERVICE_LABEL}")
string(LENGTH "${_label}" _label_length)
if(NOT _label_length EQUAL 22 OR NOT _label MATCHES "^[ -~]+$" OR _label MATCHES "[\"\\\\]")
  message(FATAL_ERROR "TARVOLT_IMAGE_SERVICE_LABEL must be 22 printable ASCII characters without quotes or backslashes")
endif()
if(NOT TARVOLT_IMAGE_SERVICE_BASE STREQUAL "")
  if(NOT TARVOLT_IMAGE_SERVICE_BASE MATCHES "^https://[A-Za-z0-9.:_-]+/([A-Za-z0-9._~/-]*/)?$")
    message(FATAL_ERROR "TARVOLT_IMAGE_SERVICE_BASE must be an https address ending in /")
  endif()
  # 32 bytes in Base64: 43 characters and one "=".
  if(NOT TARVOLT_IMAGE_SERVICE_PUBLIC_KEY MATCHES "^[A-Za-z0-9+/]+[AEIMQUYcgkosw048]=$")
    message(FATAL_ERROR "TARVOLT_IMAGE_SERVICE_PUBLIC_KEY must be 32 bytes in Base64")
  endif()
  string(LENGTH "${TARVOLT_IMAGE_SERVICE_PUBLIC_KEY}" _key_length)
  if(NOT _key_length EQUAL 44)
    message(FATAL_ERROR "TARVOLT_IMAGE_SERVICE_PUBLIC_KEY must be 32 bytes in Base64")
  endif()
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/images/image_service_settings.h.in
  ${CMAKE_CURRENT_BINARY_DIR}/generated/data/images/image_service_settings.h @ONLY)

tarvolt_add_library(tm_images
  SOURCES
    images/image_crypto.h images/image_crypto.cpp
    images/request_signer.h images/request_signer.cpp
    images/uploaded_image.h images/uploaded_image.cpp
    images/image_error.h images/image_error.cpp
    images/image_format_error.h images/image_format_error.cpp
    images/image_network_error.h images/image_network_error.cpp
    images/image_uploader.h images/image_uploader.cpp
  LIBS tm_json Qt6::Core Qt6::Network OpenSSL::Crypto)
target_include_directories(tm_images PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
