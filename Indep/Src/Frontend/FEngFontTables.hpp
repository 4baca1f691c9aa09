#pragma once
// Generated: the fonts' constants. Do not edit by hand.

#include <cstdint>

namespace FEngFontTables {

struct ExtraFontData {
    uint32_t FontHash; // of the full font name, suffix included
    float BaselineOffset;
    float LeadingScale;
};
constexpr ExtraFontData kExtraFontData[] = {
    {0xDCA5485A, 18.0f, 2.0f},
    {0x833A8678, 22.0f, 2.0f},
    {0xF88A75F9, 18.0f, 1.0f},
    {0x71C777D7, 23.0f, 1.0f},
};

struct FontReplacement {
    uint32_t Requested;
    uint32_t Replacement;
};
constexpr FontReplacement kFontReplacements[] = {
    {0x9583AA1A, 0x5B9D88B9},
};

// The font whose glyph images lie at half texel scale.
constexpr uint32_t kDoubleScaleFont = 0xD51E0499;

} // namespace FEngFontTables
