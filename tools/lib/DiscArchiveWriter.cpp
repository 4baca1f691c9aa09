/*
 * Collects files in memory and lays them out as sector-aligned archives with a hash-sorted
 * directory and a list of archive names. AddFile keeps the bytes once, and AddCopy adds another
 * entry that points to the same bytes. Build turns the entries into archives and records, so
 * files, copies and names have to be set before it.
 */
#include "tools/lib/DiscArchiveWriter.hpp"

#include "Misc/bFile.hpp"

#include <algorithm>
#include <numeric>

namespace {

void Put32(std::vector<uint8_t> &out, size_t at, uint32_t v) {
    // Lowest byte first: 0x12345678 is written as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

void DiscArchiveWriter::AddFile(const std::string &path, std::vector<uint8_t> data, int archive) {
    mData.push_back(std::move(data));
    mStored.push_back(Stored{path, mData.size() - 1, archive});
}

void DiscArchiveWriter::AddCopy(const std::string &path, int archive) {
    // The path has to match exactly, and a path not added before is ignored. The loop ends right
    // after the push, which may move the list it walks.
    for (const Stored &s : mStored)
        if (s.Path == path) {
            mStored.push_back(Stored{path, s.Data, archive});
            return;
        }
}

void DiscArchiveWriter::SetArchiveName(int archive, const std::string &name) {
    // Numbers skipped over get empty names, which ArchiveName replaces with the default.
    if (mNamesByArchive.size() <= static_cast<size_t>(archive))
        mNamesByArchive.resize(static_cast<size_t>(archive) + 1);
    mNamesByArchive[static_cast<size_t>(archive)] = name;
}

std::string DiscArchiveWriter::ArchiveName(int n) const {
    if (static_cast<size_t>(n) < mNamesByArchive.size() && !mNamesByArchive[static_cast<size_t>(n)].empty())
        return mNamesByArchive[static_cast<size_t>(n)];
    return "DISC" + std::to_string(n) + ".ARC";
}

void DiscArchiveWriter::Build() {
    // Starts at 1, so a writer with no files still has one empty archive. Unused numbers below the
    // highest also get an empty archive.
    int count = 1;
    for (const Stored &s : mStored)
        count = std::max(count, s.Archive + 1);
    mArchives.assign(static_cast<size_t>(count), {});
    struct Record {
        uint32_t Hash;
        int32_t FileNumber, Local, Size;
        size_t Copy;
    };
    // Each archive at its final size at once: a large disc grown piece by
    // piece would need room for two copies of it.
    std::vector<size_t> sizes(static_cast<size_t>(count), 0);
    // Rounds up to whole sectors: 5000 bytes take 3 sectors, or 6144 bytes. An empty file takes
    // none.
    for (const Stored &s : mStored)
        sizes[static_cast<size_t>(s.Archive)] +=
            (mData[s.Data].size() + kSectorSize - 1) / kSectorSize * kSectorSize;
    for (size_t n = 0; n < sizes.size(); ++n)
        mArchives[n].reserve(sizes[n]);
    std::vector<Record> records;
    for (size_t i = 0; i < mStored.size(); ++i) {
        const Stored &s = mStored[i];
        std::vector<uint8_t> &a = mArchives[static_cast<size_t>(s.Archive)];
        const std::vector<uint8_t> &d = mData[s.Data];
        // Exact, because the padding below leaves the archive at a whole number of sectors after
        // each file.
        size_t local = a.size() / kSectorSize;
        a.insert(a.end(), d.begin(), d.end());
        a.resize((a.size() + kSectorSize - 1) / kSectorSize * kSectorSize, 0);
        records.push_back(Record{bFileGetFilenameHash(s.Path.c_str()), s.Archive, static_cast<int32_t>(local),
                                 static_cast<int32_t>(d.size()), i});
    }
    // Counts sectors as if the archives lay end to end: sizes of 3, 5 and 4 sectors start at 0, 3
    // and 8. This needs the archives already filled.
    std::vector<int32_t> firstSector(static_cast<size_t>(count), 0);
    for (int n = 1; n < count; ++n)
        firstSector[static_cast<size_t>(n)] =
            firstSector[static_cast<size_t>(n - 1)] +
            static_cast<int32_t>(mArchives[static_cast<size_t>(n - 1)].size() / kSectorSize);
    // Copies of one path have equal hashes; the stable sort keeps them in the order they were
    // added.
    std::stable_sort(records.begin(), records.end(),
                     [](const Record &a, const Record &b) { return a.Hash < b.Hash; });
    // Five fields fill 20 of a record's 24 bytes; the last 4 stay zero.
    mDirectory.assign(records.size() * kRecordSize, 0);
    mRecordOfCopy.assign(mStored.size(), 0);
    for (size_t r = 0; r < records.size(); ++r) {
        const Record &rec = records[r];
        size_t at = r * kRecordSize;
        Put32(mDirectory, at, rec.Hash);
        Put32(mDirectory, at + 4, static_cast<uint32_t>(rec.FileNumber));
        Put32(mDirectory, at + 8, static_cast<uint32_t>(rec.Local));
        // The sector counted over all archives: local sector 2 in an archive that starts at 3
        // gives 5.
        Put32(mDirectory, at + 12,
              static_cast<uint32_t>(firstSector[static_cast<size_t>(rec.FileNumber)] + rec.Local));
        Put32(mDirectory, at + 16, static_cast<uint32_t>(rec.Size));
        // Sorting moved the records, so this leads from the order of adding back to each one's
        // place.
        mRecordOfCopy[rec.Copy] = r;
    }
    mNames.clear();
    for (int n = 0; n < count; ++n)
        mNames += "Outfile: " + ArchiveName(n) + "\n";
}
