# The font rasteriser reads outline fonts with FreeType at build time. Only
# the programs that call it link FreeType (the disc builder and the tests
# of it); the game never does.
find_package(Freetype REQUIRED)
target_include_directories(${TW_TARGET} PRIVATE ${FREETYPE_INCLUDE_DIRS})
# The movie writer encodes pictures with libavcodec.
target_link_libraries(${TW_TARGET} PUBLIC PkgConfig::AVCODEC)
