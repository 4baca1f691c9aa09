#pragma once
// How many card blocks a save directory takes: its table, its icon files,
// a marker file, the data files, and half a block per file.

#include <cstdint>

namespace Ovurmc {

struct CardID {
    uint16_t port;
    uint16_t slot;
};

struct DirectoryInfo {
    char *directoryName;
    char *iconSysData;
    int iconSysDataSize;
    char *staticIconData;
    int staticIconDataSize;
    const char *staticIconFilename;
    char *copyIconData;
    int copyIconDataSize;
    const char *copyIconFilename;
    char *deleteIconData;
    int deleteIconDataSize;
    const char *deleteIconFilename;
};

struct FileInfo {
    char *fileName;
    int fileByteSize;
    DirectoryInfo *directoryInfo;
};

constexpr uint32_t NUM_CLUSTERS_PER_DIRECTORY_TABLE = 2;
constexpr uint32_t gPs2DummyFileSize = 8;
constexpr uint32_t PS2_CLUSTER_SIZE = 1024;

class BlockCalculator {
public:
    virtual void Clear() = 0;
    virtual uint32_t GetResult() const = 0;
    virtual void SetDirectoryInfo(const CardID &card, const DirectoryInfo &dir) = 0;
    virtual void AddDataFile(const char *name, unsigned int size) = 0;
    virtual ~BlockCalculator() = default;
};

class BlockCalculatorImp : public BlockCalculator {
public:
    BlockCalculatorImp();
    void Clear() override;
    uint32_t GetResult() const override;
    void SetDirectoryInfo(const CardID &card, const DirectoryInfo &dir) override;
    void AddDataFile(const char *name, unsigned int size) override;

    void SetBlockSize(uint32_t size) { mBlockSize = size; }
    uint32_t CalculateBlockSize(const CardID &card, const FileInfo &fileInfo);
    uint32_t GetBlockCount() const { return mBlockCount; }

    CardID mCardID;
    DirectoryInfo mDirectoryInfo;
    uint32_t mBlockSize;
    uint32_t mBlockCount;
    uint32_t mFileCount;
    uint32_t mDefaultDummyFileBlockSize;

private:
    // A block size of 0 (before the card layer sets one) counts no blocks.
    uint32_t Blocks(uint32_t size) const {
        return mBlockSize ? static_cast<uint32_t>((uint64_t(size) + mBlockSize - 1) / mBlockSize) : 0;
    }
};

} // namespace Ovurmc
