# The sound suite reads the sample disc's banks and runs torqueway, sndplay and
# mkdisc (a damaged copy of the disc).
add_dependencies(${TW_TARGET} sample_disc)
if(TARGET torqueway AND TARGET sndplay)
  add_dependencies(${TW_TARGET} torqueway sndplay)
endif()
if(TARGET mkdisc)
  add_dependencies(${TW_TARGET} mkdisc)
endif()
