# The normal build makes the sample disc once mkdisc is built: the disc tree
# in <build>/disc and the image <build>/disc.iso.
file(GLOB_RECURSE TW_DISC_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
# The sound modules' header comes from the table of the game's wrappers.
set(TW_SOUND_MODULE_TABLE ${CMAKE_SOURCE_DIR}/Indep/SrcSD/QivXSound/SND_GEN/SoundModuleClasses.tbl)
target_compile_definitions(${TW_TARGET} PRIVATE TW_SOUND_MODULE_TABLE="${TW_SOUND_MODULE_TABLE}")
list(APPEND TW_DISC_SOURCES ${TW_SOUND_MODULE_TABLE})
# The speech interface image and bindings come from the speech event table.
set(TW_SPEECH_EVENT_TABLE ${CMAKE_SOURCE_DIR}/Indep/SrcSD/QivXSound/SND_GEN/SpeechEvents.tbl)
target_compile_definitions(${TW_TARGET} PRIVATE TW_SPEECH_EVENT_TABLE="${TW_SPEECH_EVENT_TABLE}")
list(APPEND TW_DISC_SOURCES ${TW_SPEECH_EVENT_TABLE})
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/disc.stamp
  COMMAND $<TARGET_FILE:mkdisc> ${CMAKE_SOURCE_DIR}/data ${CMAKE_BINARY_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/disc.stamp
  DEPENDS mkdisc ${TW_DISC_SOURCES}
  COMMENT "Building the sample disc"
  VERBATIM)
add_custom_target(sample_disc ALL DEPENDS ${CMAKE_BINARY_DIR}/disc.stamp)
# Fonts are rasterised from outline fonts while the disc is built.
target_link_libraries(${TW_TARGET} PRIVATE Freetype::Freetype)
