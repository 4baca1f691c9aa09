# The suite reads the sample disc's bundles and compiles bank sources with
# the cross compiler, as mkdisc does.
add_dependencies(${TW_TARGET} sample_disc)
# The player's tests read scene files from a disc image made in memory.
target_sources(${TW_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/GameFile/GameFileTestSupport.cpp)
