# Message classes and the message registry, generated from Messages.tbl by
# tools/msggen into Generated/Messages/: MessageTypes.hpp, <Name>.hpp,
# MessageDefs.cpp, MessageBindings.cpp (the script bindings), and
# MessageRoundTrip.cpp for the tests.
set(_msg_table ${CMAKE_CURRENT_LIST_DIR}/Messages.tbl)
set(_msg_out ${CMAKE_BINARY_DIR}/generated/Generated/Messages)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_msg_table})

if(NOT TARGET tw_msggen)
  add_executable(tw_msggen ${CMAKE_SOURCE_DIR}/tools/msggen/MsgGen.cpp)
  target_include_directories(tw_msggen PRIVATE ${CMAKE_SOURCE_DIR}/packages)
endif()

file(STRINGS ${_msg_table} _msg_lines REGEX "^M ")
set(_msg_headers ${_msg_out}/MessageTypes.hpp)
foreach(_line ${_msg_lines})
  string(REGEX REPLACE "^M ([A-Za-z0-9_]+) .*$" "\\1" _name "${_line}")
  list(APPEND _msg_headers ${_msg_out}/${_name}.hpp)
endforeach()

add_custom_command(
  OUTPUT ${_msg_out}/MsgGen.stamp
  BYPRODUCTS ${_msg_out}/MessageDefs.cpp ${_msg_out}/MessageBindings.cpp ${_msg_out}/MessageRoundTrip.cpp ${_msg_headers}
  COMMAND tw_msggen messages ${_msg_table} ${_msg_out} ${_msg_out}/MsgGen.stamp
  DEPENDS tw_msggen ${_msg_table}
  COMMENT "Generating message classes"
  VERBATIM)
add_custom_target(tw_messages_generated DEPENDS ${_msg_out}/MsgGen.stamp)
target_sources(${TW_TARGET} PRIVATE ${_msg_out}/MessageDefs.cpp ${_msg_out}/MessageBindings.cpp)
add_dependencies(${TW_TARGET} tw_messages_generated)
