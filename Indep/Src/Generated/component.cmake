# The query registry tables, generated from QueryDefs.tbl by tools/msggen;
# the queries themselves and the registry's entry points are QueryDefs.cpp.
set(_q_table ${TW_COMPONENT_DIR}/QueryDefs.tbl)
set(_q_out ${CMAKE_BINARY_DIR}/generated/Generated/Queries)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_q_table})

if(NOT TARGET tw_msggen)
  add_executable(tw_msggen ${CMAKE_SOURCE_DIR}/tools/msggen/MsgGen.cpp)
  target_include_directories(tw_msggen PRIVATE ${CMAKE_SOURCE_DIR}/packages)
endif()

add_custom_command(
  OUTPUT ${_q_out}/MsgGen.stamp
  BYPRODUCTS ${_q_out}/QueryTables.cpp
  COMMAND tw_msggen queries ${_q_table} ${_q_out} ${_q_out}/MsgGen.stamp
  DEPENDS tw_msggen ${_q_table}
  COMMENT "Generating the query registry"
  VERBATIM)
add_custom_target(tw_queries_generated DEPENDS ${_q_out}/MsgGen.stamp)
target_sources(${TW_TARGET} PRIVATE ${_q_out}/QueryTables.cpp)
add_dependencies(${TW_TARGET} tw_queries_generated)
