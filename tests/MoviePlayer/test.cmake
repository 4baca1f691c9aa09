# The subtitle tests read their timing files from a disc built in memory.
target_sources(${TW_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/GameFile/GameFileTestSupport.cpp)
