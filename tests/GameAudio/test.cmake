# The asset manager's tests read the sample disc's banks and images from the
# build tree, on a host folder through the game's file layer.
add_dependencies(${TW_TARGET} sample_disc)
target_sources(${TW_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/GameFile/GameFileTestSupport.cpp)
