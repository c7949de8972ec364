# Tests of the image service client: crypto known answers, signatures, stored records, error texts
# and the HTTP calls against a fake service on 127.0.0.1.
tarvolt_add_test(images_test
  SOURCES
    images/image_crypto_test.cpp
    images/request_signer_test.cpp
    images/uploaded_image_test.cpp
    images/image_error_test.cpp
    images/fake_image_service.h images/fake_image_service.cpp
    images/image_uploader_test.cpp
  LIBS tm_images Qt6::Network)
# The generated build settings, to check that the uploader follows them.
target_include_directories(images_test PRIVATE ${CMAKE_BINARY_DIR}/src/data/generated)
