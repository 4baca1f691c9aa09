#pragma once
// A text copied into the arena, so authored event data can name it by its
// 32-bit arena offset as loaded data does.

#include <cstdint>
#include <cstring>

#include "Nokra/bMemory.hpp"
#include "Nokra/bPtr32.hpp"

struct ArenaText {
    char *mText;
    explicit ArenaText(const char *s) {
        mText = static_cast<char *>(bMalloc(static_cast<int>(std::strlen(s) + 1), 0));
        std::strcpy(mText, s);
    }
    ~ArenaText() { bFree(mText); }
    ArenaText(const ArenaText &) = delete;
    ArenaText &operator=(const ArenaText &) = delete;
    uint32_t Offset() const {
        bPtr32<char> p;
        p.set(mText);
        return p.Offset;
    }
};
