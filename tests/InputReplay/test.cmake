# Its whole-program runs are slow: spread them over the test jobs, in
# pieces small enough that the last to start ends soon after the others.
set(TW_SHARDS 16)
# The debug-race test replays its capture in the built program on the sample disc.
if(TARGET torqueway)
  add_dependencies(${TW_TARGET} torqueway sample_disc)
endif()
