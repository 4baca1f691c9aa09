#pragma once
// Writes tagged data groups: a tree of groups holding tagged data records,
// serialised as one block in which every link is an embedded offset (group
// arrays in 16-byte units, payloads in bytes from their record).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TaggedDataWriter {
public:
    enum : uint32_t {
        kAllocated = 1u << 2, // group flag: may be sorted in place
    };

    TaggedDataWriter(uint32_t rootTag = 0x524F4F54 /* "ROOT" */);

    // Group 0 is the root. Returns the new group's number.
    int AddGroup(int parent, uint32_t tag, bool indexed = false);
    // A data record of `count` elements of size / count bytes each.
    void AddData(int group, uint32_t tag, const void *bytes, size_t size, uint32_t count = 1,
                 bool indexed = false);
    void AddData(int group, uint32_t tag, const std::vector<uint8_t> &bytes, bool indexed = false) {
        AddData(group, tag, bytes.data(), bytes.size(), 1, indexed);
    }
    void SetGroupFlags(int group, uint32_t flags);
    // Data records are written in ascending tag order (and marked sorted)
    // unless this is switched off.
    void SetSortData(bool sort) { mSortData = sort; }

    std::vector<uint8_t> Bytes() const;

private:
    struct Record {
        uint32_t tag;
        bool indexed;
        uint32_t count;
        std::vector<uint8_t> bytes;
    };
    struct Node {
        uint32_t tag;
        bool indexed;
        uint32_t flags = 0;
        std::vector<int> children;
        std::vector<Record> data;
    };
    std::vector<Node> mNodes;
    bool mSortData = true;
};

// A copy of an image in the memory arena (loaded data lives there, so its
// links can become 32-bit arena offsets), 16-byte aligned.
class ArenaImage {
public:
    explicit ArenaImage(const std::vector<uint8_t> &bytes);
    ~ArenaImage();
    ArenaImage(const ArenaImage &) = delete;
    ArenaImage &operator=(const ArenaImage &) = delete;

    uint8_t *Data() const { return mData; }
    int Size() const { return mSize; }

private:
    uint8_t *mData;
    int mSize;
};

// Tag from four characters, first in the top byte.
constexpr uint32_t TaggedDataTag(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}
