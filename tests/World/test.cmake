# The section-loading tests read their streams through the file system on
# a host directory, as the game-file tests do.
target_sources(${TW_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/GameFile/GameFileTestSupport.cpp)
