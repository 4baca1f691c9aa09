# The subtitle and movie tests read their files from a disc built in memory.
target_sources(${TW_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/GameFile/GameFileTestSupport.cpp)
# The player tool plays the sample disc's movies.
add_dependencies(${TW_TARGET} sample_disc)
if(TARGET movieplay)
  add_dependencies(${TW_TARGET} movieplay)
endif()
