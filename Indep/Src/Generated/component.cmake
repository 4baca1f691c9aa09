# Each generated family keeps its own build rules in <folder>/generate.cmake.
file(GLOB _tw_generated_parts LIST_DIRECTORIES true ${TW_COMPONENT_DIR}/*)
list(SORT _tw_generated_parts)
foreach(_part ${_tw_generated_parts})
  if(IS_DIRECTORY ${_part} AND EXISTS ${_part}/generate.cmake)
    include(${_part}/generate.cmake)
  endif()
endforeach()
