# The sample-disc tests read the disc the build makes.
add_dependencies(${TW_TARGET} sample_disc)
