# The debug-race test replays its capture in the built program on the sample disc.
if(TARGET torqueway)
  add_dependencies(${TW_TARGET} torqueway sample_disc)
endif()
