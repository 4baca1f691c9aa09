#pragma once

// Writer of memory-file images: a 16-byte header (8 bytes of list links,
// magic, entry count), 20-byte entries (hash, offset, file size, bytes
// present, data pointer left 0) and the files' bytes, each on 16 bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class MemoryFileWriter {
public:
    static constexpr size_t kHeaderSize = 16;
    static constexpr size_t kEntrySize = 20;

    // `memorySize` bytes of the file are stored (-1: all of it); the entry
    // still gives the whole size.
    void AddFile(const std::string &name, const std::vector<uint8_t> &data, int memorySize = -1);
    void SetMagic(uint32_t magic) { mMagic = magic; }
    std::vector<uint8_t> Build() const;
    // Byte offset in the image of entry n.
    static size_t EntryOffset(size_t n) { return kHeaderSize + n * kEntrySize; }

private:
    struct File {
        std::string Name;
        std::vector<uint8_t> Data;
        size_t MemorySize;
    };
    std::vector<File> mFiles;
    uint32_t mMagic = 0;
};
