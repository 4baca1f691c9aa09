#pragma once
// Language chunks for the localiser's tests: written by the disc's writer
// into a block of exactly their size, so that a read past a chunk shows.

#include "Localizer/LocalizerManager.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Sequencer/PrintCapture.hpp"
#include "Support/WideText.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/LanguageWriter.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace LocalizationTest {

using Qiv::Localizer::LocalizerManager;

// A chunk (header included) in a block of its own.
class ChunkBlock {
public:
    explicit ChunkBlock(const std::vector<uint8_t> &bytes) : mSize(static_cast<int>(bytes.size())) {
        mBlock = static_cast<char *>(bMalloc(mSize, bMemoryAlignmentFlags(16)));
        std::memcpy(mBlock, bytes.data(), bytes.size());
    }
    ~ChunkBlock() { bFree(mBlock); }
    ChunkBlock(const ChunkBlock &) = delete;
    ChunkBlock &operator=(const ChunkBlock &) = delete;
    bChunk *Chunk() { return reinterpret_cast<bChunk *>(mBlock); }
    char *Payload() { return mBlock + 8; }
    int Size() const { return mSize; }

private:
    char *mBlock;
    int mSize;
};

inline std::vector<uint8_t> WholeChunk(uint32_t id, const std::vector<uint8_t> &payload) {
    ChunkWriter w;
    w.AddChunk(id, payload);
    return w.Bytes();
}

// A text chunk of a category from (label, UTF-8 text) pairs.
inline std::vector<uint8_t> TextChunk(const std::string &category,
                                      const std::vector<LanguageWriter::Label> &labels,
                                      const LanguageWriter::Histogram &histogram) {
    std::vector<uint8_t> payload;
    std::string error;
    EXPECT_TRUE(LanguageWriter::LanguagePayload(category, labels, histogram, payload, error)) << error;
    return WholeChunk(LanguageWriter::kLanguageChunk, payload);
}

inline std::vector<uint8_t> TextChunk(const std::string &category,
                                      const std::vector<LanguageWriter::Label> &labels) {
    LanguageWriter::Histogram histogram;
    std::string error;
    EXPECT_TRUE(LanguageWriter::MakeHistogram({labels}, histogram, error)) << error;
    return TextChunk(category, labels, histogram);
}

inline std::vector<uint8_t> HistogramChunk(const LanguageWriter::Histogram &histogram) {
    ChunkWriter w;
    LanguageWriter::AddHistogramChunk(w, histogram);
    return w.Bytes();
}

inline LanguageWriter::Label Text(const std::string &label, const std::string &utf8) {
    return LanguageWriter::MakeLabel(label, LanguageWriter::FromUtf8(utf8));
}

inline LanguageWriter::Label Text(uint32_t hash, const std::string &utf8) {
    return LanguageWriter::MakeLabel(hash, LanguageWriter::FromUtf8(utf8));
}

// Collects what the game prints while it is alive.
class Printed : public PrintCapture {
public:
    bool Has(const std::string &what) const { return Get().find(what) != std::string::npos; }
};

// Packed text as UTF-8, through the localiser's histogram.
inline std::string Utf8(const LocalizerManager &m, const char *packed) {
    unsigned short wide[256];
    m.PackedToUCS2(wide, 256, packed);
    return TestSupport::Utf8FromWide(wide);
}

// The wide text of UTF-8, terminated.
inline std::vector<unsigned short> Wide(const std::string &utf8) {
    std::u16string t = LanguageWriter::FromUtf8(utf8);
    std::vector<unsigned short> w(t.begin(), t.end());
    w.push_back(0);
    return w;
}

inline std::u16string WideText(const unsigned short *w) {
    std::u16string t;
    for (; *w; ++w)
        t += static_cast<char16_t>(*w);
    return t;
}

} // namespace LocalizationTest
