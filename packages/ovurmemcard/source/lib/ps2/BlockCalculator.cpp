/*
 * Adds up card blocks in running counters: Clear zeroes them, SetDirectoryInfo adds the
 * directory's share, AddDataFile adds one file, and GetResult reads the total. The directory must
 * be set before its files, because AddDataFile compares each name with it. Clear keeps the block
 * size and the last directory.
 */
#include "ovurmemcard/source/lib/ps2/BlockCalculator.hpp"

#include <strings.h>

#include <initializer_list>

namespace Ovurmc {

BlockCalculatorImp::BlockCalculatorImp() : mCardID{0, 0}, mDirectoryInfo{}, mBlockSize(0) {
    Clear();
}

void BlockCalculatorImp::Clear() {
    mBlockCount = 0;
    mFileCount = 0;
    mDefaultDummyFileBlockSize = 0;
}

// The half block per file is rounded up: three files add two blocks.
uint32_t BlockCalculatorImp::GetResult() const {
    return mBlockCount + (mFileCount + 1) / 2;
}

void BlockCalculatorImp::SetDirectoryInfo(const CardID &card, const DirectoryInfo &dir) {
    mCardID = card;
    mDirectoryInfo = dir;
    mBlockCount += NUM_CLUSTERS_PER_DIRECTORY_TABLE;
    for (int size :
         {dir.iconSysDataSize, dir.staticIconDataSize, dir.copyIconDataSize, dir.deleteIconDataSize})
        if (size > 0) {
            ++mFileCount;
            mBlockCount += Blocks(static_cast<uint32_t>(size));
        }
    ++mFileCount;
    mDefaultDummyFileBlockSize = Blocks(gPs2DummyFileSize);
    mBlockCount += mDefaultDummyFileBlockSize;
}

void BlockCalculatorImp::AddDataFile(const char *name, unsigned int size) {
    mBlockCount += Blocks(size);
    ++mFileCount;
    // A data file named like its directory takes the marker file's place.
    if (mDirectoryInfo.directoryName && name && strcasecmp(name, mDirectoryInfo.directoryName) == 0 &&
        mFileCount > 0) {
        // With 1024-byte blocks the marker's 8 bytes cost one block. A matching file of 5000 bytes
        // adds five, then the marker's block and file count are taken back.
        --mFileCount;
        mBlockCount -= mDefaultDummyFileBlockSize;
        mDefaultDummyFileBlockSize = 0;
    }
}

uint32_t BlockCalculatorImp::CalculateBlockSize(const CardID &card, const FileInfo &fileInfo) {
    Clear();
    if (fileInfo.directoryInfo)
        SetDirectoryInfo(card, *fileInfo.directoryInfo);
    AddDataFile(fileInfo.fileName,
                fileInfo.fileByteSize > 0 ? static_cast<unsigned int>(fileInfo.fileByteSize) : 0);
    return GetResult();
}

} // namespace Ovurmc
