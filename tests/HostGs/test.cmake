# The same tests once more on the 128-bit kernels, so that both kinds of
# pixel kernel are held to the same results on a machine that has AVX2.
add_test(NAME HostGsNarrow COMMAND ${TW_TARGET} --gtest_brief=1)
set_tests_properties(HostGsNarrow PROPERTIES LABELS HostGs TIMEOUT 600
  ENVIRONMENT "TW_SOURCE_DIR=${CMAKE_SOURCE_DIR};TW_BUILD_DIR=${CMAKE_BINARY_DIR};TW_GS_NARROW=1")

# And on four drawing workers, held to the pictures the feeding thread draws.
add_test(NAME HostGsWorkers COMMAND ${TW_TARGET} --gtest_brief=1)
set_tests_properties(HostGsWorkers PROPERTIES LABELS HostGs TIMEOUT 600
  ENVIRONMENT "TW_SOURCE_DIR=${CMAKE_SOURCE_DIR};TW_BUILD_DIR=${CMAKE_BINARY_DIR};TW_GS_THREADS=4")
