/*
 * Builds an ISO 9660 image in memory from directories and files and reports where things landed in
 * it. AddDirectory and AddFile grow a tree of nodes that refer to each other by index, with node 0
 * as the root. Build sorts the tree, assigns sectors and then writes descriptors, path tables,
 * directories and file data. The sector and record queries depend on what Build stored, so they
 * are meant for after it.
 */
#include "tools/lib/IsoImage.hpp"

#include <algorithm>
#include <cstring>

namespace IsoImage {

namespace {

// Low byte first, then the same value high byte first: 0x0800 becomes 00 08 08 00.
void Put16Both(uint8_t *p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

void Put32Both(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
        p[7 - i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// Fills the field with spaces and cuts longer text at n; no terminating zero is written.
void PutPadded(uint8_t *p, size_t n, const char *text) {
    memset(p, ' ', n);
    memcpy(p, text, std::min(n, strlen(text)));
}

// A record has 33 fixed bytes and the name, padded to an even length: a one-byte name gives 34, a
// four-byte name 38.
size_t RecordLength(size_t nameLength) {
    return 33 + nameLength + ((nameLength & 1) ? 0 : 1);
}

// Empty parts are dropped, so leading, trailing and doubled slashes do not matter and "/A//B/"
// gives A and B.
std::vector<std::string> Split(const std::string &path) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '/') {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        parts.push_back(cur);
    return parts;
}

} // namespace

void Put32LE(std::vector<uint8_t> &image, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        image.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

// The at() call throws when the last of the eight bytes lies outside the image, before the
// unchecked pointer write below.
void Put32Both(std::vector<uint8_t> &image, size_t at, uint32_t value) {
    (void)image.at(at + 7);
    Put32Both(image.data() + at, value);
}

// 0 means not found. That is unambiguous because node 0 is the root, which is no one's child.
size_t Builder::Find(size_t parent, const std::string &name) const {
    for (size_t c : mNodes[parent].Children)
        if (mNodes[c].Name == name)
            return c;
    return 0;
}

// Walks down from the root and creates the parts that are missing; an empty path gives the root.
// Nodes are held by index because push_back may move them all.
size_t Builder::MakeDir(const std::string &path) {
    size_t cur = 0;
    for (const std::string &part : Split(path)) {
        size_t next = Find(cur, part);
        if (!next) {
            Node n;
            n.Name = part;
            n.IsDir = true;
            n.Parent = cur;
            mNodes.push_back(n);
            next = mNodes.size() - 1;
            mNodes[cur].Children.push_back(next);
        }
        cur = next;
    }
    return cur;
}

void Builder::AddDirectory(const std::string &path) {
    MakeDir(path);
}

void Builder::AddFile(const std::string &path, const void *data, size_t size) {
    std::vector<std::string> parts = Split(path);
    if (parts.empty())
        return;
    std::string dir;
    for (size_t i = 0; i + 1 < parts.size(); ++i)
        dir += parts[i] + "/";
    size_t parent = MakeDir(dir);
    std::string name = parts.back();
    // The dot is added before the version, so "README" is stored as "README.;1" and "A.BIN" as
    // "A.BIN;1".
    if (name.find('.') == std::string::npos)
        name += '.';
    name += ";1";
    Node n;
    n.Name = name;
    n.Parent = parent;
    // The data is copied, so the caller's buffer need not outlive this call.
    n.Data.assign(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
    n.Size = static_cast<uint32_t>(size);
    mNodes.push_back(n);
    mNodes[parent].Children.push_back(mNodes.size() - 1);
}

std::vector<uint8_t> Builder::Build() {
    mRecords.clear();
    // Directories in breadth-first order, children sorted by name.
    std::vector<size_t> dirs{0};
    // dirs grows while it is walked, hence the index. Numbers start at 1 in this order, and the
    // path tables list directories in the same order, so a parent number is the position of the
    // parent's entry.
    for (size_t i = 0; i < dirs.size(); ++i) {
        Node &d = mNodes[dirs[i]];
        std::sort(d.Children.begin(), d.Children.end(),
                  [this](size_t a, size_t b) { return mNodes[a].Name < mNodes[b].Name; });
        mNodes[dirs[i]].DirNumber = i + 1;
        for (size_t c : mNodes[dirs[i]].Children)
            if (mNodes[c].IsDir)
                dirs.push_back(c);
    }
    // Extent sizes of the directories: records never cross a sector.
    for (size_t di : dirs) {
        // Starts with the two 34-byte records for the directory itself and its parent. The
        // wrapping rule must match the one used when the records are written, or they would run
        // past the extent.
        uint32_t used = static_cast<uint32_t>(2 * RecordLength(1)), sectors = 1;
        for (size_t c : mNodes[di].Children) {
            uint32_t len = static_cast<uint32_t>(RecordLength(mNodes[c].Name.size()));
            if (used + len > kSectorSize) {
                ++sectors;
                used = 0;
            }
            used += len;
        }
        mNodes[di].Size = sectors * kSectorSize;
    }
    // Path tables (sizes first; the sectors are known once laid out).
    auto makePathTable = [&](bool bigEndian) {
        std::vector<uint8_t> table;
        for (size_t di : dirs) {
            const Node &d = mNodes[di];
            std::string name = di == 0 ? std::string(1, '\0') : d.Name;
            size_t at = table.size();
            table.resize(at + 8 + name.size() + (name.size() & 1));
            uint8_t *p = &table[at];
            p[0] = static_cast<uint8_t>(name.size());
            uint32_t parentNumber = static_cast<uint32_t>(mNodes[d.Parent].DirNumber);
            // Both tables have the same layout and differ only in byte order: the sector occupies
            // bytes 2 to 5 and the parent number bytes 6 and 7.
            for (int i = 0; i < 4; ++i)
                p[bigEndian ? 5 - i : 2 + i] = static_cast<uint8_t>(d.Sector >> (8 * i));
            p[bigEndian ? 7 : 6] = static_cast<uint8_t>(parentNumber);
            p[bigEndian ? 6 : 7] = static_cast<uint8_t>(parentNumber >> 8);
            memcpy(p + 8, name.data(), name.size());
        }
        return table;
    };
    // This first call serves only to measure: the length depends on the names, not on the sectors,
    // which are not assigned yet. The tables are made again for writing once they are.
    const size_t pathTableSize = makePathTable(false).size();
    const uint32_t pathTableSectors = static_cast<uint32_t>((pathTableSize + kSectorSize - 1) / kSectorSize);
    // The primary descriptor and the terminator take two sectors; the two path tables, the
    // directories, the files and the trailing sectors follow in that order.
    uint32_t next = kPvdSector + 2;
    const uint32_t lPathSector = next;
    next += pathTableSectors;
    const uint32_t mPathSector = next;
    next += pathTableSectors;
    for (size_t di : dirs) {
        mNodes[di].Sector = next;
        next += mNodes[di].Size / kSectorSize;
    }
    for (Node &n : mNodes) {
        if (n.IsDir)
            continue;
        n.Sector = next;
        // Rounds up to whole sectors. An empty file takes none, so it has the same start sector as
        // whatever comes next.
        next += (n.Size + kSectorSize - 1) / kSectorSize;
    }
    next += mTrailing;
    std::vector<uint8_t> image(static_cast<size_t>(next) * kSectorSize, 0);

    // Writes one directory record and returns its length. Bytes not set here rely on the image
    // having been filled with zeros. The name is passed separately because the same node also
    // appears as "\0" and "\1".
    auto writeRecord = [&](uint8_t *p, const Node &n, const std::string &name) {
        size_t len = RecordLength(name.size());
        p[0] = static_cast<uint8_t>(len);
        Put32Both(p + 2, n.Sector);
        Put32Both(p + 10, n.Size);
        p[18] = 126; // 2026
        p[19] = 1;
        p[20] = 1;
        p[25] = n.IsDir ? 2 : 0;
        Put16Both(p + 28, 1);
        p[32] = static_cast<uint8_t>(name.size());
        memcpy(p + 33, name.data(), name.size());
        return len;
    };

    // Volume descriptors.
    uint8_t *pvd = &image[kPvdSector * kSectorSize];
    pvd[0] = 1;
    memcpy(pvd + 1, "CD001", 5);
    pvd[6] = 1;
    PutPadded(pvd + 8, 32, "TORQUEWAY");
    PutPadded(pvd + 40, 32, "TESTDISC");
    Put32Both(pvd + 80, next);
    Put16Both(pvd + 120, 1);
    Put16Both(pvd + 124, 1);
    Put16Both(pvd + 128, kSectorSize);
    Put32Both(pvd + 132, static_cast<uint32_t>(pathTableSize));
    // The sector of the little-endian table goes to bytes 140 to 143; that of the big-endian one
    // goes to 148 to 151, filled from the end.
    for (int i = 0; i < 4; ++i) {
        pvd[140 + i] = static_cast<uint8_t>(lPathSector >> (8 * i));
        pvd[151 - i] = static_cast<uint8_t>(mPathSector >> (8 * i));
    }
    writeRecord(pvd + 156, mNodes[0], std::string(1, '\0'));
    PutPadded(pvd + 190, 623, "");
    pvd[881] = 1;
    uint8_t *term = &image[(kPvdSector + 1) * kSectorSize];
    term[0] = 255;
    memcpy(term + 1, "CD001", 5);
    term[6] = 1;

    // Path tables: little-endian copy, then big-endian copy.
    std::vector<uint8_t> lTable = makePathTable(false), mTable = makePathTable(true);
    memcpy(&image[lPathSector * kSectorSize], lTable.data(), lTable.size());
    memcpy(&image[mPathSector * kSectorSize], mTable.data(), mTable.size());

    // Directories.
    for (size_t di : dirs) {
        const Node &d = mNodes[di];
        size_t base = static_cast<size_t>(d.Sector) * kSectorSize;
        size_t used = writeRecord(&image[base], d, std::string(1, '\0'));
        used += writeRecord(&image[base + used], mNodes[d.Parent], std::string(1, '\1'));
        for (size_t c : d.Children) {
            size_t len = RecordLength(mNodes[c].Name.size());
            // A record that would cross a sector end moves to the next sector: with 2048-byte
            // sectors, 38 bytes at 2030 would end at 2068, so the record starts at 2048.
            if (used % kSectorSize + len > kSectorSize)
                used = (used / kSectorSize + 1) * kSectorSize;
            // Keyed by the directory's node index, left empty for the root, and the stored name,
            // such as "3|A.BIN;1". RecordOffset has to form its key in the same way.
            std::string key = (di == 0 ? std::string() : std::to_string(di)) + "|" + mNodes[c].Name;
            mRecords.emplace_back(key, base + used);
            used += writeRecord(&image[base + used], mNodes[c], mNodes[c].Name);
        }
    }
    // Files.
    for (const Node &n : mNodes)
        if (!n.IsDir && !n.Data.empty())
            memcpy(&image[static_cast<size_t>(n.Sector) * kSectorSize], n.Data.data(), n.Data.size());
    return image;
}

// Tries each part as written and then as a stored file name, so both "README" and "README.;1" find
// the file. An empty path gives the root, a missing part ~0.
size_t Builder::Lookup(const std::string &path) const {
    size_t cur = 0;
    for (const std::string &part : Split(path)) {
        size_t next = Find(cur, part);
        if (!next) {
            next = Find(cur, part + (part.find('.') == std::string::npos ? ".;1" : ";1"));
            if (!next)
                return ~size_t(0);
        }
        cur = next;
    }
    return cur;
}

uint32_t Builder::DirectorySector(const std::string &dir) const {
    size_t n = Lookup(dir);
    return n == ~size_t(0) || !mNodes[n].IsDir ? ~0u : mNodes[n].Sector;
}

uint32_t Builder::FileSector(const std::string &path) const {
    size_t n = Lookup(path);
    return n == ~size_t(0) || mNodes[n].IsDir ? ~0u : mNodes[n].Sector;
}

// Unlike dir, child is compared as stored, so a file needs its ";1". The result is a byte offset
// into the image from the last Build, or ~0 when there is no such record.
size_t Builder::RecordOffset(const std::string &dir, const std::string &child) const {
    size_t d = Lookup(dir);
    if (d == ~size_t(0))
        return ~size_t(0);
    std::string key = (d == 0 ? std::string() : std::to_string(d)) + "|" + child;
    for (const auto &r : mRecords)
        if (r.first == key)
            return r.second;
    return ~size_t(0);
}

} // namespace IsoImage
