# keychain_secret_store_test: the real secure store (QtKeychain over the Secret Service). It runs
# through tests/data/store/keychain/run_with_keyring.sh, which gives it a private session bus and
# an unlocked gnome-keyring in a temporary home; it is skipped where that keyring cannot start.
set(keychain_test_dir ${CMAKE_CURRENT_SOURCE_DIR}/store/keychain)
add_executable(keychain_secret_store_test ${keychain_test_dir}/keychain_secret_store_test.cpp)
target_link_libraries(keychain_secret_store_test PRIVATE tm_test_main tm_store tm_test_support GTest::gtest)
set_target_properties(keychain_secret_store_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME keychain_secret_store_test
  COMMAND sh ${keychain_test_dir}/run_with_keyring.sh $<TARGET_FILE:keychain_secret_store_test>)
set_tests_properties(keychain_secret_store_test PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
