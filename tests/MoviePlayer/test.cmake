# The subtitle and movie tests read their files from a disc built in memory.
target_sources(${TW_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/GameFile/GameFileTestSupport.cpp)
