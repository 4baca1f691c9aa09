# The sound suite reads the sample disc's banks and runs torqueway and sndplay.
add_dependencies(${TW_TARGET} sample_disc)
if(TARGET torqueway AND TARGET sndplay)
  add_dependencies(${TW_TARGET} torqueway sndplay)
endif()
