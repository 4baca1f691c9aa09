#pragma once
// The library's checksum, the framing header of its data files and the
// entry-name patterns.

#include <cstddef>
#include <cstdint>

namespace OvurmcIface {

// The 28-byte header in front of a data file's user header and body.
struct FileHeader {
    static constexpr uint32_t kVersion = 0x4D433032;
    static constexpr unsigned kSize = 28;

    uint32_t mFileHeaderVersion;
    uint32_t mFileSize;
    uint32_t mUserHeaderSize;
    uint32_t mUserBodySize;
    uint32_t mUserHeaderSignature;
    uint32_t mUserBodySignature;
    uint32_t mFileHeaderSignature;

    FileHeader() { Clear(); }
    void Clear();
    // Signs the two parts and itself.
    void Build(const void *header, uint32_t headerSize, const void *body, uint32_t bodySize);
    // The seven words, little-endian, as on the card.
    void Store(uint8_t (&out)[kSize]) const;
    void Fetch(const uint8_t (&in)[kSize]);
    // Size word equal to the card's size, the version word and the header's
    // own signature.
    bool IsSound(uint32_t cardFileSize) const;
    uint32_t SelfSignature() const;
};

namespace OvurmcUtils {

// CRC-32 (0x04C11DB7, most significant bit first) in its augmented form; a
// block under four bytes gives 0.
uint32_t Crc32(const void *data, int length);
// The rightmost character of text that is one of characters, or null.
char *strrstr(char *text, const char *characters);
// The whole name against a pattern of * ? # and literal characters, joined
// left to right by & | ^. Patterns with ! or ~ match nothing.
bool Wildcard(const char *name, char *pattern);

} // namespace OvurmcUtils
} // namespace OvurmcIface
