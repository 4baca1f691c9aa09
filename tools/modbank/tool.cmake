# The modules' header comes from the table of the game's sound-module wrappers.
target_compile_definitions(${TW_TARGET} PRIVATE
  TW_SOUND_MODULE_TABLE="${CMAKE_SOURCE_DIR}/Indep/SrcSD/QivXSound/SND_GEN/SoundModuleClasses.tbl")
