# The suite runs the built program.
if(TARGET torqueway)
  add_dependencies(${TW_TARGET} torqueway)
endif()
