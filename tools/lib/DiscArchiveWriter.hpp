#pragma once

// Writer of the disc archive: the archive files (each stored file starts on
// a 2048-byte sector and is padded to whole sectors), the directory file
// "ZDIR.BIN" (24-byte records sorted by file-name hash) and the archive list
// "NAMES.HOO". Used by the disc builder and by tests for their fixtures.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class DiscArchiveWriter {
public:
    static constexpr size_t kSectorSize = 2048;
    static constexpr size_t kRecordSize = 24;

    // `path` from the disc root, '\' or '/' between directories, e.g.
    // "GLOBAL\GLOBALA.BUN"; stored in archive file `archive`.
    void AddFile(const std::string &path, std::vector<uint8_t> data, int archive = 0);
    void AddFile(const std::string &path, const std::string &text, int archive = 0) {
        AddFile(path, std::vector<uint8_t>(text.begin(), text.end()), archive);
    }
    // One more copy of an added file, stored in archive file `archive`.
    void AddCopy(const std::string &path, int archive);
    // Name of an archive file relative to the archive folder (default "DISC<n>.ARC").
    void SetArchiveName(int archive, const std::string &name);

    // Lays everything out; call before the accessors below.
    void Build();
    const std::vector<uint8_t> &Directory() const { return mDirectory; }
    const std::string &Names() const { return mNames; }
    int NumArchives() const { return static_cast<int>(mArchives.size()); }
    const std::vector<uint8_t> &Archive(int n) const { return mArchives[static_cast<size_t>(n)]; }
    // The n-th archive's bytes handed over (the writer keeps an empty one).
    std::vector<uint8_t> TakeArchive(int n) { return std::move(mArchives[static_cast<size_t>(n)]); }
    std::string ArchiveName(int n) const;

    // Byte offset in Directory() of the record of the n-th stored copy (in
    // the order of AddFile and AddCopy calls), for damaging fixtures.
    size_t RecordOffset(size_t copy) const { return mRecordOfCopy[copy] * kRecordSize; }

private:
    struct Stored {
        std::string Path;
        size_t Data; // index into mData
        int Archive;
    };
    std::vector<std::vector<uint8_t>> mData;
    std::vector<Stored> mStored;
    std::vector<std::string> mNamesByArchive;
    std::vector<std::vector<uint8_t>> mArchives;
    std::vector<uint8_t> mDirectory;
    std::string mNames;
    std::vector<size_t> mRecordOfCopy;
};
