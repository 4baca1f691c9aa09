# The font rasteriser's tests read DejaVu Sans through FreeType.
target_link_libraries(${TW_TARGET} PRIVATE Freetype::Freetype)
