#pragma once
// The sample disc's fonts: descriptions in data/fonts/ rasterised once per
// run into a glyph atlas and a font chunk (tools/lib/FontRaster).
//   name <font name>
//   face <outline font file, under /usr/share/fonts/truetype/dejavu>
//   size <pixels>
//   texture <texture name hash> <texture name prefix>
// The texture name is the prefix and the characters that give it that
// hash. The characters are ASCII, every character of the language texts in
// data/languages/ and U+2122.

#include "tools/lib/FontRaster.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

struct FontBuild {
    FontRaster::Result Raster;
    uint32_t TextureHash = 0;
    std::string TextureName;
};

// The font of data/fonts/<file>; null with the reason.
const FontBuild *BuildFont(const std::filesystem::path &data, const std::string &file, std::string &error);
