# The suite reads the sample disc's bundles and compiles bank sources with
# the cross compiler, as mkdisc does.
add_dependencies(${TW_TARGET} sample_disc)
