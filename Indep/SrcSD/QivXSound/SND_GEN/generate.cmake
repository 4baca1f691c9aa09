# The sound modules' class wrappers, generated from SoundModuleClasses.tbl by
# tools/sndgen (the modules' C header of the same structs comes from mkdisc).
set(_sg_dir ${CMAKE_CURRENT_LIST_DIR})
set(_sg_table ${_sg_dir}/SoundModuleClasses.tbl)
set(_sg_out ${CMAKE_BINARY_DIR}/generated/QivXSound/SND_GEN)
file(MAKE_DIRECTORY ${_sg_out})

if(NOT TARGET tw_sndgen)
  add_executable(tw_sndgen ${CMAKE_SOURCE_DIR}/tools/sndgen/SndGen.cpp)
endif()

add_custom_command(
  OUTPUT ${_sg_out}/SndGen.stamp
  BYPRODUCTS ${_sg_out}/SoundModuleClasses.hpp ${_sg_out}/SoundModuleClasses.cpp
  COMMAND tw_sndgen ${_sg_table} ${_sg_out} ${_sg_out}/SndGen.stamp
  DEPENDS tw_sndgen ${_sg_table} ${CMAKE_SOURCE_DIR}/tools/sndgen/SoundModuleTable.hpp
  COMMENT "Generating the sound-module wrappers"
  VERBATIM)
add_custom_target(tw_sndgen_generated DEPENDS ${_sg_out}/SndGen.stamp)
target_sources(${TW_TARGET} PRIVATE ${_sg_out}/SoundModuleClasses.cpp)
add_dependencies(${TW_TARGET} tw_sndgen_generated)

# The speech event interface, generated from SpeechEvents.tbl by tools/spchgen
# (mkdisc makes the speech interface image from the same table).
set(_spg_table ${_sg_dir}/SpeechEvents.tbl)
if(NOT TARGET tw_spchgen)
  add_executable(tw_spchgen ${CMAKE_SOURCE_DIR}/tools/spchgen/SpchGen.cpp)
endif()
add_custom_command(
  OUTPUT ${_sg_out}/SpchGen.stamp
  BYPRODUCTS ${_sg_out}/SpeechEvents.hpp ${_sg_out}/SpeechEvents.cpp
  COMMAND tw_spchgen ${_spg_table} ${_sg_out} ${_sg_out}/SpchGen.stamp
  DEPENDS tw_spchgen ${_spg_table} ${CMAKE_SOURCE_DIR}/tools/spchgen/SpeechEventTable.hpp
  COMMENT "Generating the speech event interface"
  VERBATIM)
add_custom_target(tw_spchgen_generated DEPENDS ${_sg_out}/SpchGen.stamp)
target_sources(${TW_TARGET} PRIVATE ${_sg_out}/SpeechEvents.cpp)
add_dependencies(${TW_TARGET} tw_spchgen_generated)
