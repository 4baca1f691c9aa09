# Its runs play the sample disc's race with cinematics in the built program:
# each test runs on its own test job.
set(TW_SHARDS 5)
if(TARGET torqueway)
  add_dependencies(${TW_TARGET} torqueway sample_disc)
endif()
