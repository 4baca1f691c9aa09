#pragma once
// Writes the memory-card library's string tables ("LOCH"): a header with
// the language offsets, one language chunk of 16-bit texts and, when asked,
// an index chunk of keys sorted ascending.
//
// Sources are UTF-8 lines "KEY = text" (KEY a decimal number; "#" starts a
// comment line; "\n" and "\\" escapes in the text).

#include <cstdint>
#include <string>
#include <vector>

namespace LocaleWriter {

constexpr uint32_t kHeaderChunkId = 0x48434F4C;   // "LOCH"
constexpr uint32_t kLanguageChunkId = 0x474E414C; // "LANG"
constexpr uint32_t kIndexChunkId = 0x58444E49;    // "INDX"

struct Text {
    uint16_t Key = 0;
    std::u16string Value;
};

// With an index, the texts are looked up by key; without one, by their
// position (keys are then ignored).
std::vector<uint8_t> Write(const std::vector<Text> &texts, bool withIndex, uint16_t languageId = 0);

bool Compile(const std::string &source, std::vector<Text> &texts, std::string &error);

} // namespace LocaleWriter
