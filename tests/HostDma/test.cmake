# The strip programs and strip vertices have a 128-bit and an AVX2 copy:
# run the same tests once more on the 128-bit ones.
add_test(NAME HostDmaNarrow COMMAND ${TW_TARGET} --gtest_brief=1)
set_tests_properties(HostDmaNarrow PROPERTIES LABELS HostDma TIMEOUT 600
  ENVIRONMENT "TW_SOURCE_DIR=${CMAKE_SOURCE_DIR};TW_BUILD_DIR=${CMAKE_BINARY_DIR};TW_GS_NARROW=1")
