/*
 * Reads a little-endian string table in place: the header lists language chunks, and each chunk
 * lists offsets to its texts. An optional index after the header maps 16-bit keys to string ids.
 * Validate checks the whole layout against the data size; the constructor does not call it, and
 * the lookups trust the stored offsets, so run it first. Nothing is copied, so the data must
 * outlive the Locale and the strings it returns.
 */
#include "corelocale/Locale.hpp"

#include <cstring>

namespace Qiv::Core {

namespace {

// Assembling single bytes works at any alignment and on any host byte order.
uint32_t U32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t U16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

constexpr size_t kHeaderSize = 16;
constexpr size_t kLanguageHeaderSize = 16;
constexpr size_t kIndexHeaderSize = 16;

} // namespace

// Returns null when the table is well formed, otherwise the reason it was refused.
const char *Locale::Validate(const void *data, size_t size) {
    const uint8_t *file = static_cast<const uint8_t *>(data);
    if (!file || size < kHeaderSize)
        return "shorter than its header";
    if (U32(file) != LOCALE_HEADERCHUNKID)
        return "not a string table (no LOCH)";
    const uint32_t headerSize = U32(file + 4);
    const uint32_t flags = U32(file + 8);
    const uint32_t languageCount = U16(file + 12);
    if (languageCount == 0)
        return "no language";
    // Each language adds a four-byte offset, so two languages need a header of at least 24 bytes.
    if (headerSize < kHeaderSize + 4ull * languageCount || headerSize > size)
        return "header size does not hold its language offsets";
    for (uint32_t l = 0; l < languageCount; ++l) {
        const uint32_t at = U32(file + kHeaderSize + 4 * l);
        // Testing at > size first keeps size - at from wrapping around.
        if (at > size || size - at < kLanguageHeaderSize)
            return "language offset past the end";
        const uint8_t *chunk = file + at;
        const uint32_t chunkSize = U32(chunk + 4);
        const uint32_t count = U32(chunk + 12);
        if (chunkSize > size - at || chunkSize < kLanguageHeaderSize)
            return "language chunk size past the end";
        // Dividing the room avoids overflow from multiplying a huge count by 4; a 40-byte chunk
        // holds at most 6 offsets.
        if (count > (chunkSize - kLanguageHeaderSize) / 4)
            return "string count past its chunk";
        for (uint32_t s = 0; s < count; ++s) {
            const uint32_t off = U32(chunk + kLanguageHeaderSize + 4 * s);
            if (off >= chunkSize)
                return "string offset past its chunk";
            // The text must end inside its chunk.
            bool ended = false;
            // Texts are made of two-byte units, so only a zero pair at an even distance from the
            // start ends one.
            for (uint32_t p = off; p + 1 < chunkSize; p += 2)
                if (chunk[p] == 0 && chunk[p + 1] == 0) {
                    ended = true;
                    break;
                }
            if (!ended)
                return "a text does not end inside its chunk";
        }
    }
    if (flags & 1) {
        if (size - headerSize < kIndexHeaderSize)
            return "index past the end";
        const uint8_t *index = file + headerSize;
        const uint32_t indexSize = U32(index + 4);
        const uint32_t count = U32(index + 8);
        if (indexSize > size - headerSize || indexSize < kIndexHeaderSize)
            return "index chunk size past the end";
        if (count > (indexSize - kIndexHeaderSize) / 4)
            return "index count past its chunk";
        // The binary search in GetStringIDByIndex relies on this order; equal keys are refused
        // too.
        for (uint32_t i = 1; i < count; ++i)
            if (U16(index + kIndexHeaderSize + 4 * i) <= U16(index + kIndexHeaderSize + 4 * (i - 1)))
                return "index keys not in ascending order";
    }
    return nullptr;
}

Locale::Locale(const void *data, CharacterType)
    : mLocaleFile(static_cast<const uint8_t *>(data)), mLanguageId(0),
      mLanguageCount(mLocaleFile ? U16(mLocaleFile + 12) : 0) {}

const uint8_t *Locale::LanguageChunk() const {
    // Null covers both a missing table and a language id outside the table.
    if (!mLocaleFile || mLanguageId < 0 || mLanguageId >= mLanguageCount)
        return nullptr;
    return mLocaleFile + U32(mLocaleFile + kHeaderSize + 4 * static_cast<uint32_t>(mLanguageId));
}

int Locale::GetState(LocaleState state) const {
    switch (state) {
    case LANGUAGEID:
        return mLanguageId;
    case LANGUAGECOUNT:
        return mLanguageCount;
    case STRINGCOUNT: {
        const uint8_t *chunk = LanguageChunk();
        return chunk ? static_cast<int>(U32(chunk + 12)) : 0;
    }
    case HASINDEX:
        return mLocaleFile ? static_cast<int>(U32(mLocaleFile + 8) & 1) : 0;
    }
    return 0;
}

int Locale::GetStringIDByIndex(uint16_t key) const {
    if (!mLocaleFile)
        return -1;
    // The index begins where the header ends. Call this only when HASINDEX is set, as GetString
    // does; otherwise other data would be read as an index.
    const uint8_t *index = mLocaleFile + U32(mLocaleFile + 4);
    int lo = 0;
    int hi = static_cast<int>(U32(index + 8)) - 1;
    const uint8_t *entries = index + kIndexHeaderSize;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        // Widening both keys to int lets the difference go negative. Each entry is a two-byte key
        // followed by a two-byte string id.
        const int diff = int(U16(entries + 4 * mid)) - int(key);
        if (diff == 0)
            return U16(entries + 4 * mid + 2);
        if (diff < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

const char *Locale::GetString(int id) const {
    // With an index, the caller's id is a key and only its low 16 bits count: 0x10005 looks up key
    // 5.
    if (GetState(HASINDEX))
        id = GetStringIDByIndex(static_cast<uint16_t>(id & 0xFFFF));
    const uint8_t *chunk = LanguageChunk();
    // The id < 0 test also catches the -1 of a key that was not found, and an id taken from the
    // index is checked against this language's count here.
    if (!chunk || id < 0 || static_cast<uint32_t>(id) >= U32(chunk + 12))
        return nullptr;
    // Text offsets count from the start of the language chunk, not of the file. The result points
    // at two-byte units despite its char type.
    return reinterpret_cast<const char *>(chunk +
                                          U32(chunk + kLanguageHeaderSize + 4 * static_cast<uint32_t>(id)));
}

} // namespace Qiv::Core
