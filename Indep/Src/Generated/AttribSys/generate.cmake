# Attribute type handlers, static class blocks and accessor classes,
# generated from types.txt and classes.txt by tools/attribgen.
set(_at_dir ${CMAKE_CURRENT_LIST_DIR})
set(_at_out ${CMAKE_BINARY_DIR}/generated/Generated/AttribSys)
file(MAKE_DIRECTORY ${_at_out})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_at_dir}/types.txt ${_at_dir}/classes.txt)

if(NOT TARGET tw_attribgen)
  add_executable(tw_attribgen ${CMAKE_SOURCE_DIR}/tools/attribgen/AttribGen.cpp)
  target_include_directories(tw_attribgen PRIVATE ${CMAKE_SOURCE_DIR}/packages)
endif()

file(STRINGS ${_at_dir}/classes.txt _at_lines REGEX "^class ")
set(_at_headers ${_at_out}/AttribTypes.hpp ${_at_out}/AttribGen.hpp)
foreach(_line ${_at_lines})
  string(REGEX REPLACE "^class ([A-Za-z0-9_]+).*$" "\\1" _name "${_line}")
  list(APPEND _at_headers ${_at_out}/${_name}.hpp)
endforeach()

add_custom_command(
  OUTPUT ${_at_out}/AttribGen.stamp
  BYPRODUCTS ${_at_out}/AttribTypeHandlers.cpp ${_at_headers}
  COMMAND tw_attribgen ${_at_dir}/types.txt ${_at_dir}/classes.txt ${_at_out} ${_at_out}/AttribGen.stamp
  DEPENDS tw_attribgen ${_at_dir}/types.txt ${_at_dir}/classes.txt
  COMMENT "Generating attribute accessors"
  VERBATIM)
add_custom_target(tw_attrib_generated DEPENDS ${_at_out}/AttribGen.stamp)
target_sources(${TW_TARGET} PRIVATE ${_at_out}/AttribTypeHandlers.cpp)
add_dependencies(${TW_TARGET} tw_attrib_generated)
