#pragma once
// Texts for a test: written as a language file's text chunk (and its
// character histogram when a text needs one) by the disc's writer, in arena
// memory, and handed to the chunk loaders for as long as the object lives.

#include "Misc/ResourceLoader.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/LanguageWriter.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace TestSupport {

struct LanguageText {
    unsigned int Hash;
    std::string Text; // UTF-8
};

class LanguageTable {
public:
    explicit LanguageTable(const std::vector<LanguageText> &texts, const std::string &category = "TEST") {
        std::vector<LanguageWriter::Label> labels;
        bool wide = false;
        for (const LanguageText &t : texts) {
            labels.push_back(LanguageWriter::MakeLabel(t.Hash, LanguageWriter::FromUtf8(t.Text)));
            for (char16_t c : labels.back().Text)
                wide = wide || c >= 0x80;
        }
        LanguageWriter::Histogram histogram;
        std::string error;
        EXPECT_TRUE(LanguageWriter::MakeHistogram({labels}, histogram, error)) << error;
        ChunkWriter w;
        if (wide)
            LanguageWriter::AddHistogramChunk(w, histogram);
        EXPECT_TRUE(LanguageWriter::AddLanguageChunk(w, category, labels, histogram, error)) << error;
        mSize = static_cast<int>(w.Bytes().size());
        mChunks = static_cast<bChunk *>(bMalloc(mSize, bMemoryAlignmentFlags(128)));
        std::memcpy(mChunks, w.Bytes().data(), static_cast<size_t>(mSize));
        EXPECT_TRUE(LoadChunks(mChunks, mSize, "test texts"));
    }
    ~LanguageTable() {
        EXPECT_TRUE(UnloadChunks(mChunks, mSize, "test texts"));
        bFree(mChunks);
    }
    LanguageTable(const LanguageTable &) = delete;
    LanguageTable &operator=(const LanguageTable &) = delete;

private:
    bChunk *mChunks = nullptr;
    int mSize = 0;
};

} // namespace TestSupport
