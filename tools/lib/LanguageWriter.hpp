#pragma once
// Writes language files: a category's text chunk (0x39000: records sorted by
// label hash, strings packed) and the character histogram (0x39001) that
// unpacks them. Characters below 0x80 pack as themselves, those of
// 0x80-0xFF as their own byte, the most used others as one-byte codes and
// the rest on two-byte pages, so any alphabet (Cyrillic among them) packs.
//
// Text sources are UTF-8 lines "LABEL = text" (a label known only by its
// hash written as 0x...; "\n" and "\\" escapes in the text; "#" starts a
// comment line). Also writes UTF-16 text files in either byte order.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ChunkWriter;

namespace LanguageWriter {

constexpr uint32_t kLanguageChunk = 0x39000;
constexpr uint32_t kHistogramChunk = 0x39001;
constexpr int kHistogramEntries = 3072;
constexpr int kCategoryNameSize = 16;

struct Label {
    std::string Name; // empty for a label given by its hash
    uint32_t Hash = 0;
    std::u16string Text;
};

// The label hash of the game's tables (h = 0xFFFFFFFF, then h * 33 + byte).
uint32_t LabelHash(const std::string &name);
Label MakeLabel(const std::string &name, const std::u16string &text);
Label MakeLabel(uint32_t hash, const std::u16string &text);

struct Histogram {
    int32_t NumEntries = 0;
    uint16_t Entries[kHistogramEntries] = {};
    // Packs a text (terminator included); false when a character has no code.
    bool Pack(const std::u16string &text, std::string &out) const;
};

// The histogram of every character of the given tables; false (with the
// reason) when there are more distinct characters than the table holds.
bool MakeHistogram(const std::vector<std::vector<Label>> &tables, Histogram &out, std::string &error);

// The payload of a text chunk; false for a category name too long, two
// labels of one hash, or a text the histogram cannot pack.
bool LanguagePayload(const std::string &category, const std::vector<Label> &labels,
                     const Histogram &histogram, std::vector<uint8_t> &out, std::string &error);
// Both as whole chunks, each starting on a 16-byte boundary.
bool AddLanguageChunk(ChunkWriter &w, const std::string &category, const std::vector<Label> &labels,
                      const Histogram &histogram, std::string &error);
void AddHistogramChunk(ChunkWriter &w, const Histogram &histogram);

// Reads a text source; false with the line's number and problem.
bool ReadSource(const std::string &source, std::vector<Label> &labels, std::string &error);
// UTF-8 to UTF-16 (characters beyond 0xFFFF and bad bytes are refused).
bool FromUtf8(const std::string &utf8, std::u16string &out);
std::u16string FromUtf8(const std::string &utf8);

// The language files of text sources named <LANGUAGE>_<CATEGORY> (the
// category names the table: GLOBAL, FRONTEND, INGAME): "LANGUAGES/<name>.BIN"
// with the category's text chunk. A language's histogram, made over all its
// sources, goes into its GLOBAL file, which stays loaded while the others
// come and go. False with the source and problem.
bool MakeLanguageFiles(const std::map<std::string, std::string> &sources,
                       std::map<std::string, std::vector<uint8_t>> &files, std::string &error);

// A UTF-16 file of the text, big- or little-endian, with or without a mark.
std::vector<uint8_t> Utf16File(const std::u16string &text, bool bigEndian, bool byteOrderMark);

} // namespace LanguageWriter
