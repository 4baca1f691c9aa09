#pragma once
// Bitmap fonts for the front end, rendered at build time from an outline
// font with FreeType (the game never links it): one glyph atlas of 8-bit
// coverage and a font chunk in the 16-byte glyph form, with the kerning of
// the face as per-glyph kern lists. One fixed rendering mode, so two builds
// on a machine give the same bytes.

#include "tools/lib/FontWriter.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace FontRaster {

struct Request {
    std::string FacePath;
    int PixelSize = 16;          // the em size in pixels
    std::vector<uint32_t> Codes; // characters to render (each at most 0xFFFF)
    std::string FontName;
    std::string TextureName;
    int AtlasWidth = 256; // a power of two; the height is the next power of two that holds every glyph
};

struct Result {
    fontw::Font Font;
    int Width = 0, Height = 0;
    std::vector<uint8_t> Coverage; // Width x Height, 0 to 255
    std::vector<uint32_t> Missing; // requested characters the face does not have
};

bool Rasterise(const Request &request, Result &out, std::string &error);

// The characters a font of the sample disc carries: ASCII, U+2122 and
// every character of the UTF-8 language texts (*.txt) in `languages`.
std::vector<uint32_t> SampleCodes(const std::string &languages);

// An upper-case name beginning with `prefix` (letters, digits, "_") whose
// front-end hash is `hash`; false when none of up to eight more characters
// is found.
bool DeriveUpperName(const std::string &prefix, uint32_t hash, std::string &out);

} // namespace FontRaster
