#pragma once
// Writer-made chunk bytes copied into the arena on a 16-byte boundary, as a
// loaded file has them (records loaded in place keep arena offsets), and
// the release printing of a loader caught as text.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Nokra/bChunk.hpp"
#include "Nokra/bPrintf.hpp"

struct ArenaChunk {
    explicit ArenaChunk(const std::vector<uint8_t> &bytes)
        : block(new uint8_t[bytes.size() + 16]), size(bytes.size()) {
        at = reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(block.get()) + 15) & ~uintptr_t(15));
        if (!bytes.empty())
            std::memcpy(at, bytes.data(), bytes.size());
    }
    bChunk *Chunk() { return reinterpret_cast<bChunk *>(at); }
    std::unique_ptr<uint8_t[]> block;
    uint8_t *at;
    size_t size;
};

// What the release printing wrote while it lived.
class PrintCatch {
public:
    PrintCatch() : mPrinting(EnableReleasePrintf) {
        Text().clear();
        EnableReleasePrintf = 1;
        bSetUserPutStringFunction(Keep);
    }
    ~PrintCatch() {
        bSetUserPutStringFunction(nullptr);
        EnableReleasePrintf = mPrinting;
    }
    PrintCatch(const PrintCatch &) = delete;
    PrintCatch &operator=(const PrintCatch &) = delete;
    static std::string &Text() {
        static std::string text;
        return text;
    }

private:
    static int Keep(int, const char *text) {
        Text() += text;
        return 1;
    }
    int mPrinting;
};

// Runs a loader with its printing caught; the text printed.
template <class F> std::string CaughtPrints(F &&f) {
    PrintCatch c;
    f();
    return PrintCatch::Text();
}
