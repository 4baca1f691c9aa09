# The sample-disc tests read the disc the build makes, and run carperf and
# lumiview on it.
add_dependencies(${TW_TARGET} sample_disc carperf lumiview)
