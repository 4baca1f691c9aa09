# Event classes and the event registry, generated from EventDefs.tbl by
# tools/eventgen. Hand-written actions in Actions/<Event>.cpp are compiled
# with the component and hooked in by the generator.
set(_ev_dir ${CMAKE_CURRENT_LIST_DIR})
set(_ev_table ${_ev_dir}/EventDefs.tbl)
set(_ev_out ${CMAKE_BINARY_DIR}/generated/generated/Events)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_ev_table})

if(NOT TARGET tw_eventgen)
  add_executable(tw_eventgen ${CMAKE_SOURCE_DIR}/tools/eventgen/EventGen.cpp)
  target_include_directories(tw_eventgen PRIVATE ${CMAKE_SOURCE_DIR}/packages)
endif()

file(STRINGS ${_ev_table} _ev_lines REGEX "^E ")
set(_ev_outputs ${_ev_out}/EventRegistry.cpp)
set(_ev_headers "")
foreach(_line ${_ev_lines})
  string(REGEX REPLACE "^E ([A-Za-z0-9_]+) .*$" "\\1" _name "${_line}")
  list(APPEND _ev_outputs ${_ev_out}/${_name}.cpp)
  list(APPEND _ev_headers ${_ev_out}/${_name}.hpp)
endforeach()
file(GLOB _ev_actions CONFIGURE_DEPENDS ${_ev_dir}/Actions/*.cpp)

add_custom_command(
  OUTPUT ${_ev_out}/EventGen.stamp
  BYPRODUCTS ${_ev_outputs} ${_ev_headers}
  COMMAND tw_eventgen ${_ev_table} ${_ev_dir}/Actions ${_ev_out} ${_ev_out}/EventGen.stamp
  DEPENDS tw_eventgen ${_ev_table} ${_ev_actions}
  COMMENT "Generating event classes"
  VERBATIM)
add_custom_target(tw_events_generated DEPENDS ${_ev_out}/EventGen.stamp)
target_sources(${TW_TARGET} PRIVATE ${_ev_outputs})
add_dependencies(${TW_TARGET} tw_events_generated)
