# The sample-disc tests read the disc the build makes, and run carperf and
# lumiview on it (and icecheck on its camera descriptions, vinylview on its
# vinyls).
add_dependencies(${TW_TARGET} sample_disc carperf lumiview fngview icecheck vinylview)

# The same tests once more on the 128-bit pixel kernels (see Host/gs/Wide.hpp).
add_test(NAME SampleDiscNarrow COMMAND ${TW_TARGET} --gtest_brief=1)
set_tests_properties(SampleDiscNarrow PROPERTIES LABELS SampleDisc TIMEOUT 600
  ENVIRONMENT "TW_SOURCE_DIR=${CMAKE_SOURCE_DIR};TW_BUILD_DIR=${CMAKE_BINARY_DIR};TW_GS_NARROW=1")
