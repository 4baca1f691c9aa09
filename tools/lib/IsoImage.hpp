#pragma once

// Writer of small ISO 9660 images (primary volume descriptor, path tables,
// directory tree, files) for test discs. Tests that need a damaged disc build
// a good one and change bytes at the offsets the writer reports.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace IsoImage {

static constexpr uint32_t kSectorSize = 2048;
static constexpr uint32_t kPvdSector = 16;

class Builder {
public:
    // `path` uses '/' between directories, e.g. "GLOBAL/GLOBALA.BUN"; missing
    // directories are made. A file's disc name gets the ";1" version suffix
    // (and a '.' before it when the name has no extension).
    void AddFile(const std::string &path, const void *data, size_t size);
    void AddFile(const std::string &path, const std::string &text) {
        AddFile(path, text.data(), text.size());
    }
    void AddDirectory(const std::string &path);
    // Extra zero sectors after the last file.
    void SetTrailingSectors(uint32_t sectors) { mTrailing = sectors; }

    std::vector<uint8_t> Build();

    // After Build: first sector of a directory ("" is the root) or a file,
    // and the byte offset in the image of the record that names `child`
    // (its disc name, e.g. "A.TXT;1") inside directory `dir`. ~0 when absent.
    uint32_t DirectorySector(const std::string &dir) const;
    uint32_t FileSector(const std::string &path) const;
    size_t RecordOffset(const std::string &dir, const std::string &child) const;

private:
    struct Node {
        std::string Name; // name on the disc
        bool IsDir = false;
        std::vector<uint8_t> Data;
        std::vector<size_t> Children;
        size_t Parent = 0;
        uint32_t Sector = 0;
        uint32_t Size = 0; // bytes of the extent
        size_t DirNumber = 0;
    };
    size_t Find(size_t parent, const std::string &name) const;
    size_t MakeDir(const std::string &path);
    size_t Lookup(const std::string &path) const;

    std::vector<Node> mNodes{Node{"", true, {}, {}, 0, 0, 0, 1}};
    std::vector<std::pair<std::string, size_t>> mRecords; // "dir|child" -> offset
    uint32_t mTrailing = 0;
};

// Little-endian and both-endian field writers for damaging images in tests.
void Put32LE(std::vector<uint8_t> &image, size_t at, uint32_t value);
void Put32Both(std::vector<uint8_t> &image, size_t at, uint32_t value);

} // namespace IsoImage
