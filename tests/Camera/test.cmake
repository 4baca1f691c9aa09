# The camera race runs the game on the built sample disc.
add_dependencies(${TW_TARGET} sample_disc)
