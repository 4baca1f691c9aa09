/*
 * Emulates the memory cards in memory, with one file per port in the save folder behind them. A
 * folder is chosen with SetSaveDirectory, then Mount reads the card files through Parse and
 * Assemble. Most sceMc calls go through Start, which holds the state's lock, does the work at once
 * and parks the result until sceMcSync collects it; until then a further operation is refused. An
 * opened file is edited in its handle's own buffer and reaches the card at the close, where Commit
 * writes the whole card out again through Serialise.
 */
#include "Host/memcard/sceMc.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace Host::Memcard {
namespace {

constexpr char kMagic[8] = {'T', 'W', 'C', 'A', 'R', 'D', 0, 0};
constexpr uint32_t kFirstVersion = 1;
constexpr uint32_t kVersion = 2;
// Magic, then version, serial, capacity, formatted flag and entry count as 32-bit values at
// offsets 8, 12, 16, 20 and 24, so the entries start at byte 28.
constexpr size_t kHeaderSize = 8 + 4 * 5;
// Attribute, two times of 8 bytes each and the data length: 22 bytes, with the parts at offsets 0,
// 2, 10 and 18. PutTime and GetTime must keep to 8 bytes or both formats break.
constexpr size_t kEntryFixed = 2 + 8 + 8 + 4;
// A path of directory, slash and file is at most 31 + 1 + 31 = 63 bytes, which fits the single
// length byte that Serialise writes before it.
constexpr size_t kMaxNameLength = 31;
// Far above any console card: a larger figure is a damaged file.
constexpr uint32_t kMaxCapacity = 128 * 1024;
constexpr int kMaxOpen = 3;
constexpr uint16_t kDirAttr =
    sceMcFileAttrReadable | sceMcFileAttrWriteable | sceMcFileAttrExecutable | sceMcFileAttrSubdir;
constexpr uint16_t kFileAttr = sceMcFileAttrReadable | sceMcFileAttrWriteable | sceMcFileAttrExecutable;

struct File {
    std::string name;
    uint16_t attr = kFileAttr;
    sceMcStDateTime created{}, modified{};
    std::vector<uint8_t> data;
};

// A save is known by its icon.sys, written last: a directory goes to the
// card file only once one is closed in it (sealed), and leaves it when a
// file of it is deleted, so a save cut off while made or deleted is absent.
constexpr char kSealName[] = "icon.sys";

struct Dir {
    std::string name;
    uint16_t attr = kDirAttr;
    // Directories read from a card file count as sealed by this default; MkdirLocked clears it for
    // a new one, and CloseLocked sets it once icon.sys is closed.
    bool sealed = true;
    sceMcStDateTime created{}, modified{};
    std::vector<File> files;
};

struct Card {
    bool present = false;
    bool formatted = false;
    // Set by Insert and reported once by sceMcGetInfo, which clears it.
    bool changed = false;
    bool full = false;
    bool shortTransfers = false;
    int failing = 0;
    uint32_t serial = 0;
    uint32_t capacity = kFormattedCapacity;
    std::vector<Dir> dirs;
    std::string current; // "" = the root
    // Why the card file was turned down at the mount. While this is not empty, Commit does not
    // write, so the file on disk stays as it was found.
    std::string refusal;
    // Saves left out at the mount for damage, and whether the file was in
    // the first format (rewritten in this one at once).
    std::vector<std::string> damaged;
    bool firstFormat = false;
    // Directory listing cursor (mode 1 continues it).
    std::vector<sceMcTblGetDir> listing;
    size_t listed = 0;
};

// Refers to its file by port and names instead of by pointer, because the vectors of directories
// and files move their elements when they grow or shrink.
struct Handle {
    bool used = false;
    int port = 0;
    std::string dir, name;
    int mode = 0;
    bool written = false;
    bool created = false; // a new file, not yet on the card file
    uint32_t position = 0;
    std::vector<uint8_t> data; // the file's new contents until the close
};

struct State {
    // Recursive because SetSaveDirectory calls Reset while it already holds the lock.
    std::recursive_mutex lock;
    std::string folder;
    Card cards[kPorts];
    Handle handles[kMaxOpen];
    // True from the moment an operation has run until sceMcSync hands over its command and result.
    bool pending = false;
    int pendingCmd = 0, pendingResult = 0;
    uint32_t nextSerial = 0x1000;
    uint64_t committed = 0;
};

State &S() {
    static State s;
    return s;
}

// CRC-32 (reflected, polynomial 0xEDB88320) of the card file, eight bytes
// a step: the commit of a career save spends most of its time here.
struct CrcTables {
    uint32_t t[8][256];
    CrcTables() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        // t[k][i] is the effect of byte i followed by k zero bytes. Each table is built from the
        // one before, so t[k - 1][i] must be finished before t[k][i].
        for (uint32_t i = 0; i < 256; ++i)
            for (int k = 1; k < 8; ++k)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
};

uint32_t Crc32(const uint8_t *p, size_t n) {
    static const CrcTables tables;
    const auto &t = tables.t;
    uint32_t c = 0xFFFFFFFFu;
    // The first of the eight bytes has seven bytes after it and so uses t[7]; the last uses t[0].
    // The old checksum is folded into the first four bytes. For the nine characters 123456789 one
    // such step and one tail byte give 0xCBF43926.
    for (; n >= 8; n -= 8, p += 8) {
        const uint32_t lo =
            c ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][p[4]] ^
            t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; n; --n, ++p)
        c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void Put32(std::vector<uint8_t> &o, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        o.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t> &o, uint16_t v) {
    o.push_back(static_cast<uint8_t>(v));
    o.push_back(static_cast<uint8_t>(v >> 8));
}
uint32_t Get32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Get16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
void PutTime(std::vector<uint8_t> &o, const sceMcStDateTime &t) {
    o.insert(o.end(), {t.Resv2, t.Sec, t.Min, t.Hour, t.Day, t.Month});
    Put16(o, t.Year);
}
sceMcStDateTime GetTime(const uint8_t *p) {
    return {p[0], p[1], p[2], p[3], p[4], p[5], Get16(p + 6)};
}

sceMcStDateTime Now() {
    time_t t = time(nullptr);
    struct tm u;
    gmtime_r(&t, &u);
    return {0,
            static_cast<uint8_t>(u.tm_sec),
            static_cast<uint8_t>(u.tm_min),
            static_cast<uint8_t>(u.tm_hour),
            static_cast<uint8_t>(u.tm_mday),
            static_cast<uint8_t>(u.tm_mon + 1),
            static_cast<uint16_t>(u.tm_year + 1900)};
}

// A name a directory or file may carry: a profile name becomes one, so
// nothing that could reach outside its directory passes.
bool ValidName(const std::string &n) {
    // Two dots in a row are refused even inside a longer name such as A..B. A slash must not pass,
    // since Assemble splits card file paths at the first one.
    if (n.empty() || n.size() > kMaxNameLength || n == "." || n.find("..") != std::string::npos)
        return false;
    for (unsigned char c : n)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    return true;
}

// Rounds up to clusters of 1024 bytes: 0 bytes take 0, 1 to 1024 take 1, 1025 take 2.
uint32_t Blocks(size_t bytes) {
    return static_cast<uint32_t>((bytes + 1023) / 1024);
}

// Clusters in use, counted as the save-size calculator counts them: a
// directory table, each file's clusters and half a cluster per file.
uint32_t DirClusters(const Dir &d) {
    // Three files of 1000, 1024 and 1025 bytes give 2 + 2 for the directory and 1 + 1 + 2 for the
    // data, 8 in all. An empty directory takes 2, the amount MkdirLocked asks for.
    uint32_t n = 2 + static_cast<uint32_t>((d.files.size() + 1) / 2);
    for (const File &f : d.files)
        n += Blocks(f.data.size());
    return n;
}

uint32_t UsedClusters(const Card &c) {
    uint32_t n = 0;
    for (const Dir &d : c.dirs)
        n += DirClusters(d);
    return n;
}

// Held at 0 instead of wrapping when the saves take more than the capacity. SetFull makes it 0
// whatever is stored.
uint32_t FreeClusters(const Card &c) {
    if (c.full)
        return 0;
    uint32_t used = UsedClusters(c);
    return used >= c.capacity ? 0 : c.capacity - used;
}

// The card file: a header, a table of entries (each a path with the place,
// length and checksum of its bytes) and one checksum over header and
// table; then each entry's bytes. A damaged entry loses its save only.
std::vector<uint8_t> Serialise(const Card &c) {
    // Adds up the final size so that the vector is allocated once. One sealed directory A holding
    // an icon.sys of 10 bytes gives 28 + 4, then 1 + 1 + 12 + 22 = 36 and 2 + 1 + 8 + 12 + 22 + 10
    // = 55, in total 123 bytes.
    size_t total = kHeaderSize + 4;
    for (const Dir &d : c.dirs) {
        if (!d.sealed)
            continue;
        total += 1 + d.name.size() + 12 + kEntryFixed;
        for (const File &f : d.files)
            total += 2 + d.name.size() + f.name.size() + 12 + kEntryFixed + f.data.size();
    }
    std::vector<uint8_t> o;
    o.reserve(total);
    o.insert(o.end(), kMagic, kMagic + 8);
    Put32(o, kVersion);
    Put32(o, c.serial);
    Put32(o, c.capacity);
    Put32(o, c.formatted ? 1 : 0);
    // Unsealed directories must be left out of this count just as they are below; otherwise Parse
    // would look for entries that are not there.
    uint32_t count = 0;
    for (const Dir &d : c.dirs)
        if (d.sealed)
            count += 1 + static_cast<uint32_t>(d.files.size());
    Put32(o, count);
    struct Entry {
        std::string path;
        uint16_t attr;
        sceMcStDateTime cr, mo;
        const std::vector<uint8_t> *data;
    };
    // Each directory comes right before its own files. Assemble relies on that order, since it
    // adds a file to the directory it read last.
    std::vector<Entry> entries;
    entries.reserve(count);
    for (const Dir &d : c.dirs) {
        if (!d.sealed)
            continue;
        entries.push_back({d.name, d.attr, d.created, d.modified, nullptr});
        for (const File &f : d.files)
            entries.push_back({d.name + "/" + f.name, f.attr, f.created, f.modified, &f.data});
    }
    // The table first, its places filled in as the bodies are laid out.
    std::vector<size_t> slots;
    for (const Entry &e : entries) {
        o.push_back(static_cast<uint8_t>(e.path.size()));
        o.insert(o.end(), e.path.begin(), e.path.end());
        slots.push_back(o.size());
        o.insert(o.end(), 12, 0);
    }
    const size_t tableEnd = o.size();
    Put32(o, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry &e = entries[i];
        const size_t start = o.size();
        Put16(o, e.attr);
        PutTime(o, e.cr);
        PutTime(o, e.mo);
        Put32(o, e.data ? static_cast<uint32_t>(e.data->size()) : 0);
        if (e.data)
            o.insert(o.end(), e.data->begin(), e.data->end());
        const uint32_t v[3] = {static_cast<uint32_t>(start), static_cast<uint32_t>(o.size() - start),
                               Crc32(o.data() + start, o.size() - start)};
        for (int k = 0; k < 3; ++k)
            for (int b = 0; b < 4; ++b)
                o[slots[i] + 4 * k + b] = static_cast<uint8_t>(v[k] >> (8 * b));
    }
    // Taken after the loop, since the table is complete only once the slots are filled in.
    const uint32_t crc = Crc32(o.data(), tableEnd);
    for (int b = 0; b < 4; ++b)
        o[tableEnd + b] = static_cast<uint8_t>(crc >> (8 * b));
    return o;
}

bool Fail(char *problem, size_t size, const char *text) {
    if (problem && size)
        std::snprintf(problem, size, "%s", text);
    return false;
}

// One entry of the table, its bytes checked.
struct Listed {
    std::string path;
    uint16_t attr = 0;
    sceMcStDateTime cr{}, mo{};
    const uint8_t *data = nullptr;
    uint32_t bytes = 0;
    bool damaged = false;
};

// The first format: the entries one after another, one checksum over the
// whole file, so that any damage refuses the card.
bool ParseFirstFormat(const uint8_t *p, size_t n, Card &c, std::vector<Listed> &list, char *problem,
                      size_t size) {
    if (Crc32(p, n - 4) != Get32(p + n - 4))
        return Fail(problem, size, "checksum mismatch (the file is damaged)");
    c.serial = Get32(p + 12);
    c.capacity = Get32(p + 16);
    const uint32_t formatted = Get32(p + 20);
    const uint32_t count = Get32(p + 24);
    if (c.capacity == 0 || c.capacity > kMaxCapacity)
        return Fail(problem, size, "card capacity out of range");
    if (formatted > 1)
        return Fail(problem, size, "bad formatted flag");
    c.formatted = formatted == 1;
    if (!c.formatted && count)
        return Fail(problem, size, "an unformatted card holds entries");
    // An entry takes at least 23 bytes, so this bounds the count before list is allocated from it.
    if (count > n / (1 + kEntryFixed))
        return Fail(problem, size, "entry count out of range");
    const size_t end = n - 4;
    size_t at = kHeaderSize;
    list.assign(count, Listed{});
    for (uint32_t i = 0; i < count; ++i) {
        Listed &e = list[i];
        if (at + 1 > end)
            return Fail(problem, size, "entry table runs past the end");
        const size_t len = p[at++];
        // Compared by subtraction, step by step: len is known to fit before it is taken off, so a
        // length from the file cannot wrap the sum.
        if (len > end - at || kEntryFixed > end - at - len)
            return Fail(problem, size, "entry runs past the end");
        e.path.assign(reinterpret_cast<const char *>(p + at), len);
        at += len;
        e.attr = Get16(p + at);
        e.cr = GetTime(p + at + 2);
        e.mo = GetTime(p + at + 10);
        e.bytes = Get32(p + at + 18);
        at += kEntryFixed;
        if (e.bytes > end - at)
            return Fail(problem, size, "file data runs past the end");
        e.data = p + at;
        at += e.bytes;
    }
    if (at != end)
        return Fail(problem, size, "bytes after the last entry");
    return true;
}

// Builds the card from its entries: a damaged entry takes its whole save
// (directory) off the card and names it in damaged.
bool Assemble(const std::vector<Listed> &list, Card &c, char *problem, size_t size) {
    c.dirs.clear();
    c.damaged.clear();
    std::vector<std::string> lost;
    // Relies on a directory entry standing before its files. Entries marked damaged carry no
    // attributes or data, so the checks on those are skipped, but their names come from the table
    // and must still be valid.
    for (const Listed &e : list) {
        const size_t slash = e.path.find('/');
        const std::string dir = e.path.substr(0, slash);
        if (slash == std::string::npos) {
            if (!ValidName(e.path) || (!e.damaged && (!(e.attr & sceMcFileAttrSubdir) || e.bytes)))
                return Fail(problem, size, "bad directory entry");
            for (const Dir &d : c.dirs)
                if (d.name == e.path)
                    return Fail(problem, size, "directory listed twice");
            Dir d;
            d.name = e.path;
            d.attr = e.attr;
            d.created = e.cr;
            d.modified = e.mo;
            c.dirs.push_back(std::move(d));
        } else {
            const std::string name = e.path.substr(slash + 1);
            if (!ValidName(name) || (!e.damaged && (e.attr & sceMcFileAttrSubdir)) || c.dirs.empty() ||
                c.dirs.back().name != dir)
                return Fail(problem, size, "bad file entry");
            for (const File &f : c.dirs.back().files)
                if (f.name == name)
                    return Fail(problem, size, "file listed twice");
            File f;
            f.name = name;
            f.attr = e.attr;
            f.created = e.cr;
            f.modified = e.mo;
            if (e.data)
                f.data.assign(e.data, e.data + e.bytes);
            c.dirs.back().files.push_back(std::move(f));
        }
        // The entries of a save stand together, so comparing with the last lost name is enough to
        // list a save once. If A/x and A/y are both damaged, A is added at the first.
        if (e.damaged && (lost.empty() || lost.back() != dir))
            lost.push_back(dir);
    }
    // Done after the loop: later files of a lost save still need its directory at the end of
    // c.dirs, else they would be refused as bad file entries and the whole card with them.
    for (const std::string &name : lost) {
        c.dirs.erase(
            std::remove_if(c.dirs.begin(), c.dirs.end(), [&](const Dir &d) { return d.name == name; }),
            c.dirs.end());
        c.damaged.push_back(name);
    }
    if (UsedClusters(c) > c.capacity)
        return Fail(problem, size, "entries exceed the card's capacity");
    return true;
}

bool Parse(const uint8_t *p, size_t n, Card &c, char *problem, size_t size) {
    // The shortest valid file: 28 bytes of header and 4 of checksum. The fixed offsets read below
    // stay inside it.
    if (n < kHeaderSize + 4)
        return Fail(problem, size, "shorter than a card header");
    if (std::memcmp(p, kMagic, 8) != 0)
        return Fail(problem, size, "not a card file (wrong magic)");
    const uint32_t version = Get32(p + 8);
    c.firstFormat = version == kFirstVersion;
    if (c.firstFormat) {
        std::vector<Listed> list;
        return ParseFirstFormat(p, n, c, list, problem, size) && Assemble(list, c, problem, size);
    }
    if (version != kVersion)
        return Fail(problem, size, "unknown card file version");
    c.serial = Get32(p + 12);
    c.capacity = Get32(p + 16);
    const uint32_t formatted = Get32(p + 20);
    const uint32_t count = Get32(p + 24);
    // A table entry takes at least 13 bytes, one for the path's length and 12 for place, length
    // and checksum. The limit keeps a damaged count from asking for a huge allocation.
    if (count > n / 13)
        return Fail(problem, size, "entry count out of range");
    // The table and its checksum.
    std::vector<Listed> list(count);
    std::vector<uint32_t> where(count * 3);
    size_t at = kHeaderSize;
    for (uint32_t i = 0; i < count; ++i) {
        if (at + 1 > n)
            return Fail(problem, size, "entry table runs past the end");
        const size_t len = p[at++];
        if (len > n - at || 12 > n - at - len)
            return Fail(problem, size, "entry table runs past the end");
        list[i].path.assign(reinterpret_cast<const char *>(p + at), len);
        at += len;
        for (int k = 0; k < 3; ++k)
            where[i * 3 + k] = Get32(p + at + 4 * k);
        at += 12;
    }
    if (at + 4 > n)
        return Fail(problem, size, "entry table runs past the end");
    // Comes before the header's values are judged, so a damaged header is reported as damage and
    // not as an odd capacity. The paths can be relied on from here on, which lets a bad body cost
    // one save instead of the card.
    if (Crc32(p, at) != Get32(p + at))
        return Fail(problem, size, "checksum mismatch in the entry table (the file is damaged)");
    const size_t bodies = at + 4;
    if (c.capacity == 0 || c.capacity > kMaxCapacity)
        return Fail(problem, size, "card capacity out of range");
    if (formatted > 1)
        return Fail(problem, size, "bad formatted flag");
    c.formatted = formatted == 1;
    if (!c.formatted && count)
        return Fail(problem, size, "an unformatted card holds entries");
    for (uint32_t i = 0; i < count; ++i) {
        Listed &e = list[i];
        const size_t off = where[i * 3], len = where[i * 3 + 1];
        // The place must lie behind the table and the length must fit what is left after it; only
        // then is the checksum computed, so it does not read past the file's end. A failure marks
        // this one entry and the loop goes on.
        if (off < bodies || off > n || len > n - off || len < kEntryFixed ||
            Crc32(p + off, len) != where[i * 3 + 2]) {
            e.damaged = true;
            continue;
        }
        const uint8_t *b = p + off;
        e.attr = Get16(b);
        e.cr = GetTime(b + 2);
        e.mo = GetTime(b + 10);
        e.bytes = Get32(b + 18);
        // The body passed its checksum, so a wrong length is not taken for damage to one save; the
        // whole card is refused.
        if (e.bytes != len - kEntryFixed)
            return Fail(problem, size, "entry length does not match its data");
        e.data = b + kEntryFixed;
    }
    return Assemble(list, c, problem, size);
}

std::string CardPath(int port) {
    return S().folder + (port == 0 ? "/card1" : "/card2");
}

// Sets missing just for a file that does not exist, so that MountPort can tell an absent card from
// one it cannot read.
bool ReadFile(const std::string &path, std::vector<uint8_t> &out, bool &missing) {
    missing = false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        return false;
    }
    out.clear();
    uint8_t buf[65536];
    for (;;) {
        ssize_t r = read(fd, buf, sizeof(buf));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            close(fd);
            return false;
        }
        if (r == 0)
            break;
        out.insert(out.end(), buf, buf + r);
    }
    close(fd);
    return true;
}

bool WriteAll(int fd, const uint8_t *p, size_t n) {
    while (n) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// The whole card to a temporary file, flushed, renamed over the card file;
// then the folder flushed so that the rename itself lasts.
bool Commit(int port) {
    State &s = S();
    Card &c = s.cards[port];
    // A refused card or an unset folder writes nothing, which the card operations report as
    // sceMcResFailReplace.
    if (!c.refusal.empty() || s.folder.empty())
        return false;
    std::vector<uint8_t> bytes = Serialise(c);
    std::string path = CardPath(port), temp = path + ".tmp";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // The flush must succeed before the rename: otherwise a power cut could leave the card's name
    // on a file whose bytes never reached the disk.
    bool ok = WriteAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    // On failure the old card file is still in place, untouched; the temporary file is all that
    // goes.
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    int dfd = open(s.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    s.committed += bytes.size();
    return true;
}

void Finish(int cmd, int result) {
    State &s = S();
    s.pending = true;
    s.pendingCmd = cmd;
    s.pendingResult = result;
}

// The common checks of an operation on a card position: -1 when a call is
// still unreported (nothing starts), else 0 with the card's result in *r.
Card *Begin(int port, int slot, int *r) {
    State &s = S();
    if (port < 0 || port >= kPorts || slot != 0 || !s.cards[port].present) {
        *r = sceMcResNoCard;
        return nullptr;
    }
    // A failing or unformatted card is returned as well, with its result in *r, so callers go on
    // just when the pointer is set and r is 0.
    Card &c = s.cards[port];
    *r = c.failing ? c.failing : c.formatted ? 0 : sceMcResNoFormat;
    return &c;
}

Dir *FindDir(Card &c, const std::string &name) {
    for (Dir &d : c.dirs)
        if (d.name == name)
            return &d;
    return nullptr;
}

File *FindFile(Dir &d, const std::string &name) {
    for (File &f : d.files)
        if (f.name == name)
            return &f;
    return nullptr;
}

// A path split into its directory and name: "/D/F", "D/F", or "F" in the
// current directory; "/D" or "D" at the root gives an empty name.
bool SplitPath(const Card &c, const char *path, std::string &dir, std::string &name) {
    if (!path)
        return false;
    std::string p = path;
    bool absolute = !p.empty() && p[0] == '/';
    if (absolute)
        p.erase(0, 1);
    size_t slash = p.find('/');
    if (slash != std::string::npos) {
        dir = p.substr(0, slash);
        name = p.substr(slash + 1);
        if (name.find('/') != std::string::npos)
            return false;
        return ValidName(dir) && ValidName(name);
    }
    // With SAVE as the current directory, icon.sys means SAVE/icon.sys while /SAVE means the
    // directory itself. Without a current directory a bare name is taken as a directory.
    if (!absolute && !c.current.empty()) {
        dir = c.current;
        name = p;
        return ValidName(name);
    }
    dir = p;
    name.clear();
    return ValidName(dir);
}

// A star takes no character, or takes one and tries again; a question mark takes exactly one; case
// counts. The pattern icon.* matches icon.sys, and a lone star matches an empty name too.
bool Match(const char *pattern, const char *text) {
    if (!*pattern)
        return !*text;
    if (*pattern == '*')
        return Match(pattern + 1, text) || (*text && Match(pattern, text + 1));
    if (!*text)
        return false;
    return (*pattern == '?' || *pattern == *text) && Match(pattern + 1, text + 1);
}

sceMcTblGetDir TableEntry(const std::string &name, uint16_t attr, const sceMcStDateTime &cr,
                          const sceMcStDateTime &mo, size_t size) {
    sceMcTblGetDir e{};
    e._Create = cr;
    e._Modify = mo;
    e.FileSizeByte = static_cast<uint32_t>(size);
    e.AttrFile = attr;
    std::memcpy(e.EntryName, name.c_str(), std::min<size_t>(name.size(), 31));
    return e;
}

Handle *GetHandle(int fd) {
    if (fd < 0 || fd >= kMaxOpen || !S().handles[fd].used)
        return nullptr;
    return &S().handles[fd];
}

int OpenLocked(int port, int slot, const char *path, int mode) {
    int r;
    Card *c = Begin(port, slot, &r);
    if (!c || r)
        return r;
    std::string dirName, name;
    if (!SplitPath(*c, path, dirName, name) || name.empty())
        return sceMcResDeniedPermit;
    Dir *d = FindDir(*c, dirName);
    if (!d)
        return sceMcResNoEntry;
    File *f = FindFile(*d, name);
    if (!f && !(mode & SCE_CREAT))
        return sceMcResNoEntry;
    // The handle is found before a new file is added, so running out of handles leaves no empty
    // file behind on the card.
    int fd = -1;
    for (int i = 0; i < kMaxOpen && fd < 0; ++i)
        if (!S().handles[i].used)
            fd = i;
    if (fd < 0)
        return sceMcResUpLimitHandle;
    const bool created = !f;
    if (!f) {
        if (c->full || FreeClusters(*c) < 1)
            return sceMcResFullDevice;
        File nf;
        nf.name = name;
        nf.created = nf.modified = Now();
        d->files.push_back(std::move(nf));
        f = &d->files.back();
    }
    Handle &h = S().handles[fd];
    h = Handle{};
    h.used = true;
    h.port = port;
    h.dir = dirName;
    h.name = name;
    h.mode = mode;
    // A created file starts empty and replaces the old one at its close.
    if (!(mode & SCE_CREAT) || !(mode & SCE_WRONLY))
        h.data = f->data;
    // Such a handle counts as written from the start: closing it without a write leaves the file
    // empty.
    h.written = (mode & SCE_CREAT) && (mode & SCE_WRONLY);
    h.created = created;
    return fd;
}

int CloseLocked(int fd) {
    Handle *h = GetHandle(fd);
    if (!h)
        return sceMcResNoEntry;
    Card &c = S().cards[h->port];
    int r = 0;
    if (h->written && c.present && c.formatted) {
        Dir *d = FindDir(c, h->dir);
        File *f = d ? FindFile(*d, h->name) : nullptr;
        if (f) {
            // A file written over with the same bytes changes nothing on
            // the card: a save over an unchanged icon costs no commit.
            bool changed = h->created || f->data != h->data;
            // The comparison above has to come first: after the swap the handle holds the old
            // bytes, which are dropped with it.
            f->data.swap(h->data);
            f->modified = Now();
            // In an unsealed directory a close reaches the card file just for icon.sys. A new save
            // made of a data file and then icon.sys costs one commit, at the second close, and
            // that commit carries both files.
            if (!d->sealed) {
                changed = h->name == kSealName;
                d->sealed = changed;
            }
            if (changed && !Commit(h->port))
                r = sceMcResFailReplace;
        } else {
            r = sceMcResNoEntry;
        }
    }
    *h = Handle{};
    return r;
}

// Half of 100 is 50, but a size of 1 stays 1, so a caller that repeats a short transfer still
// reaches the end.
int TransferSize(const Card &c, int size) {
    return c.shortTransfers && size > 1 ? size / 2 : size;
}

// The handle of a transfer whose card can take it, else null with the
// result in *r.
Handle *TransferHandle(int fd, int size, int mode, int *r) {
    Handle *h = GetHandle(fd);
    *r = sceMcResNoEntry;
    if (!h || size < 0)
        return nullptr;
    const Card &c = S().cards[h->port];
    *r = !c.present ? sceMcResNoCard : c.failing ? c.failing : !(h->mode & mode) ? sceMcResDeniedPermit : 0;
    return *r ? nullptr : h;
}

int ReadLocked(int fd, void *buffer, int size) {
    int r;
    Handle *h = TransferHandle(fd, size, SCE_RDONLY, &r);
    if (!h)
        return r;
    const Card &c = S().cards[h->port];
    size_t avail = h->position < h->data.size() ? h->data.size() - h->position : 0;
    size_t n = std::min<size_t>(avail, static_cast<size_t>(TransferSize(c, size)));
    if (n && buffer)
        std::memcpy(buffer, h->data.data() + h->position, n);
    h->position += static_cast<uint32_t>(n);
    return static_cast<int>(n);
}

int WriteLocked(int fd, const void *buffer, int size) {
    int r;
    Handle *h = TransferHandle(fd, size, SCE_WRONLY, &r);
    if (!h)
        return r;
    if (!buffer)
        return sceMcResDeniedPermit;
    Card &c = S().cards[h->port];
    size_t n = static_cast<size_t>(TransferSize(c, size));
    size_t newSize = std::max<size_t>(h->data.size(), size_t(h->position) + n);
    Dir *d = FindDir(c, h->dir);
    File *f = d ? FindFile(*d, h->name) : nullptr;
    if (!f)
        return sceMcResNoEntry;
    // The space the file takes once closed, against what the card has.
    uint32_t now = Blocks(f->data.size()), then = Blocks(newSize);
    // FreeClusters already counts the stored size, so just the growth is asked for: from 1500
    // bytes to 5000 is 5 - 2 = 3 clusters. Nothing has changed yet when the write is refused.
    if (then > now && (c.full || then - now > FreeClusters(c)))
        return sceMcResFullDevice;
    // resize fills with zeros, which also covers a gap left by seeking past the end.
    if (newSize > h->data.size())
        h->data.resize(newSize);
    std::memcpy(h->data.data() + h->position, buffer, n);
    h->position += static_cast<uint32_t>(n);
    h->written = true;
    return static_cast<int>(n);
}

int SeekLocked(int fd, int offset, int origin) {
    Handle *h = GetHandle(fd);
    if (!h)
        return sceMcResNoEntry;
    // An unknown origin gives -1 and is refused below. The sum is 64 bits wide, so no offset can
    // overflow it: origin 2 with offset -10 in a file of 100 bytes goes to 90.
    int64_t base = origin == 0 ? 0 : origin == 1 ? h->position : origin == 2 ? int64_t(h->data.size()) : -1;
    int64_t to = base + offset;
    if (base < 0 || to < 0 || to > 0x7FFFFFFF)
        return sceMcResDeniedPermit;
    h->position = static_cast<uint32_t>(to);
    return static_cast<int>(to);
}

int MkdirLocked(int port, int slot, const char *name) {
    int r;
    Card *c = Begin(port, slot, &r);
    if (!c || r)
        return r;
    std::string dir, file;
    // An empty card is passed for the path lookup, so a bare name means the root whatever
    // directory is current; a path with a file part is refused.
    if (!name || !SplitPath(Card{}, name, dir, file) || !file.empty())
        return sceMcResDeniedPermit;
    if (FindDir(*c, dir))
        return sceMcResNoEntry;
    if (FreeClusters(*c) < 2)
        return sceMcResFullDevice;
    Dir d;
    d.name = dir;
    // Keeps the directory out of the card file, so no commit is needed here.
    d.sealed = false;
    d.created = d.modified = Now();
    c->dirs.push_back(std::move(d));
    return 0;
}

int DeleteLocked(int port, int slot, const char *path) {
    int r;
    Card *c = Begin(port, slot, &r);
    if (!c || r)
        return r;
    std::string dirName, name;
    if (!SplitPath(*c, path, dirName, name))
        return sceMcResDeniedPermit;
    Dir *d = FindDir(*c, dirName);
    if (!d)
        return sceMcResNoEntry;
    if (name.empty()) {
        if (!d->files.empty())
            return sceMcResNotEmpty;
        if (c->current == dirName)
            c->current.clear();
        // Read before the erase, after which d would point at the next directory or the end. An
        // unsealed directory is not in the card file, so removing it needs no commit.
        const bool sealed = d->sealed;
        c->dirs.erase(c->dirs.begin() + (d - c->dirs.data()));
        if (!sealed)
            return 0;
    } else {
        File *f = FindFile(*d, name);
        if (!f)
            return sceMcResNoEntry;
        // A file that is open cannot be deleted, whichever handle holds it: its close would find
        // no entry to write to.
        for (const Handle &h : S().handles)
            if (h.used && h.port == port && h.dir == dirName && h.name == name)
                return sceMcResDeniedPermit;
        d->files.erase(d->files.begin() + (f - d->files.data()));
        if (!d->sealed)
            return 0;
        // The commit now leaves the whole save out, though its other files stay in memory.
        // Deleting a save of three files thus commits at the first file; the other two and the
        // directory need none. Closing a written icon.sys in it brings the save back.
        d->sealed = false;
    }
    return Commit(port) ? 0 : sceMcResFailReplace;
}

int FormatLocked(int port, int slot) {
    State &s = S();
    // Does without Begin, which would answer sceMcResNoFormat for the very card that is to be
    // formatted.
    if (port < 0 || port >= kPorts || slot != 0 || !s.cards[port].present)
        return sceMcResNoCard;
    Card &c = s.cards[port];
    if (c.failing)
        return c.failing;
    for (Handle &h : s.handles)
        if (h.used && h.port == port)
            h = Handle{};
    c.dirs.clear();
    c.current.clear();
    c.formatted = true;
    return Commit(port) ? 0 : sceMcResFailReplace;
}

int ChdirLocked(int port, int slot, const char *path) {
    int r;
    Card *c = Begin(port, slot, &r);
    if (!c || r)
        return r;
    if (!path)
        return sceMcResDeniedPermit;
    std::string p = path;
    if (p == "/" || p == ".." || p == "/..") {
        c->current.clear();
        return 0;
    }
    if (p == ".")
        return 0;
    if (!p.empty() && p[0] == '/')
        p.erase(0, 1);
    if (!ValidName(p))
        return sceMcResDeniedPermit;
    if (!FindDir(*c, p))
        return sceMcResNoEntry;
    c->current = p;
    return 0;
}

int GetDirLocked(int port, int slot, const char *pattern, unsigned mode, int maxent, sceMcTblGetDir *table) {
    int r;
    Card *c = Begin(port, slot, &r);
    if (!c || r)
        return r;
    // Mode 0 starts a new listing as a copy of the matching entries; other modes carry on with the
    // one held in the card, so later changes to the card do not show in it.
    if (mode == 0) {
        if (!pattern)
            return sceMcResDeniedPermit;
        std::string p = pattern;
        bool absolute = !p.empty() && p[0] == '/';
        if (absolute)
            p.erase(0, 1);
        // A pattern with a leading slash and no other searches the root, D/name searches D, and a
        // bare name the current directory, or the root when none is set.
        std::string dir = absolute ? "" : c->current, pat = p;
        size_t slash = p.find('/');
        if (slash != std::string::npos) {
            dir = p.substr(0, slash);
            pat = p.substr(slash + 1);
            if (!ValidName(dir))
                return sceMcResDeniedPermit;
        }
        c->listing.clear();
        c->listed = 0;
        if (dir.empty()) {
            for (const Dir &d : c->dirs)
                if (Match(pat.c_str(), d.name.c_str()))
                    c->listing.push_back(TableEntry(d.name, d.attr, d.created, d.modified, 0));
        } else {
            Dir *d = FindDir(*c, dir);
            if (!d)
                return sceMcResNoEntry;
            for (const char *dot : {".", ".."})
                if (Match(pat.c_str(), dot))
                    c->listing.push_back(TableEntry(dot, sceMcFileAttrSubdir, d->created, d->modified, 0));
            for (const File &f : d->files)
                if (Match(pat.c_str(), f.name.c_str()))
                    c->listing.push_back(TableEntry(f.name, f.attr, f.created, f.modified, f.data.size()));
        }
    }
    const size_t left = c->listing.size() - c->listed;
    // A negative maxent without a table asks how many entries are left and does not move the
    // cursor.
    if (maxent < 0 && !table)
        return static_cast<int>(left);
    if (maxent < 0 || !table)
        return sceMcResDeniedPermit;
    // With 10 matches and a maxent of 4, a mode 0 call and three mode 1 calls after it return 4,
    // 4, 2 and 0.
    size_t n = std::min<size_t>(left, static_cast<size_t>(maxent));
    for (size_t i = 0; i < n; ++i)
        table[i] = c->listing[c->listed + i];
    c->listed += n;
    return static_cast<int>(n);
}

int SetFileInfoLocked(int port, int slot, const char *path, const char *info, unsigned valid) {
    int r;
    Card *c = Begin(port, slot, &r);
    if (!c || r)
        return r;
    std::string dirName, name;
    if (!info || !SplitPath(*c, path, dirName, name))
        return sceMcResDeniedPermit;
    Dir *d = FindDir(*c, dirName);
    if (!d)
        return sceMcResNoEntry;
    if (!(valid & sceMcFileInfoAttr))
        return 0;
    // info holds the plain bytes of a sceMcTblGetDir; it is copied whole, so it must be at least
    // that long but need not be aligned.
    sceMcTblGetDir e;
    std::memcpy(&e, info, sizeof(e));
    // The directory bit is forced to fit the kind of entry, because Assemble refuses a card whose
    // directory lacks it or whose file has it.
    if (name.empty()) {
        d->attr = static_cast<uint16_t>(e.AttrFile | sceMcFileAttrSubdir);
    } else {
        File *f = FindFile(*d, name);
        if (!f)
            return sceMcResNoEntry;
        f->attr = static_cast<uint16_t>(e.AttrFile & ~sceMcFileAttrSubdir);
    }
    return Commit(port) ? 0 : sceMcResFailReplace;
}

// Starts an operation: refused while the previous one is unreported.
template <typename F> int Start(int cmd, F run) {
    State &s = S();
    std::lock_guard<std::recursive_mutex> g(s.lock);
    if (s.pending)
        return -1;
    Finish(cmd, run());
    return 0;
}

void MountPort(int port) {
    State &s = S();
    Card &c = s.cards[port];
    c = Card{};
    if (s.folder.empty())
        return;
    std::string path = CardPath(port);
    // A temporary file still here is from a commit that did not finish; the card file itself is
    // the last complete one.
    unlink((path + ".tmp").c_str());
    std::vector<uint8_t> bytes;
    bool missing = false;
    if (!ReadFile(path, bytes, missing)) {
        // Port 0 without a file is a fresh formatted card, whose file appears at the first commit;
        // another port without one stays empty until Insert.
        if (missing && port == 0) {
            c.present = true;
            c.formatted = true;
            c.serial = s.nextSerial++;
        } else if (!missing) {
            c.refusal = "card file \"" + path + "\" cannot be read: " + std::strerror(errno) +
                        "; the slot reads as no card";
        }
        return;
    }
    char problem[160];
    if (!Parse(bytes.data(), bytes.size(), c, problem, sizeof(problem))) {
        // Parse may have filled in part of the card before it gave up, so it starts afresh with
        // just the reason.
        c = Card{};
        c.refusal =
            "card file \"" + path + "\" refused: " + problem +
            "; the slot reads as no card and the file is left as it is (move it away to use the slot)";
        return;
    }
    // A directory with no icon.sys is a save cut off by an older build of
    // this card: absent, so the next save makes it again.
    c.dirs.erase(std::remove_if(c.dirs.begin(), c.dirs.end(),
                                [](const Dir &d) {
                                    return std::none_of(d.files.begin(), d.files.end(),
                                                        [](const File &f) { return f.name == kSealName; });
                                }),
                 c.dirs.end());
    c.present = true;
    // Comes after the removal above, so saves without icon.sys are not carried into the new file.
    // A card that cannot be rewritten is still used.
    if (c.firstFormat && !Commit(port))
        std::fprintf(stderr, "Memcard: \"%s\" could not be rewritten in the current format\n", path.c_str());
    c.firstFormat = false;
}

} // namespace

bool SetSaveDirectory(const char *path, char *problem, size_t size) {
    State &s = S();
    std::lock_guard<std::recursive_mutex> g(s.lock);
    // Clears the old folder first, so a failure below leaves none set and all slots empty. Mount
    // has to be called afterwards to read the cards.
    Reset();
    std::string p = path ? path : "";
    if (p.empty())
        return Fail(problem, size, "the save folder is empty");
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    // Made with its parents when missing.
    for (size_t at = 1; at <= p.size(); ++at) {
        // For /a/b this makes /a and then /a/b. Starting at 1 passes over the leading slash, and a
        // part that exists already is accepted, even if it is no folder: stat below settles that.
        if (at == p.size() || p[at] == '/') {
            std::string part = p.substr(0, at);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
                std::snprintf(problem, size, "save folder \"%s\" cannot be made: %s", p.c_str(),
                              std::strerror(errno));
                return false;
            }
        }
    }
    struct stat st;
    if (stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::snprintf(problem, size, "save folder \"%s\" is not a folder", p.c_str());
        return false;
    }
    if (access(p.c_str(), R_OK | W_OK | X_OK) != 0) {
        std::snprintf(problem, size, "save folder \"%s\" cannot be written: %s", p.c_str(),
                      std::strerror(errno));
        return false;
    }
    s.folder = p;
    return true;
}

const char *DefaultSaveDirectory() {
    static std::string d;
    const char *xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is passed over in favour of HOME, and the current directory serves
    // when HOME is unset or empty.
    if (xdg && *xdg == '/') {
        d = std::string(xdg) + "/torqueway";
    } else {
        const char *home = std::getenv("HOME");
        d = std::string(home && *home ? home : ".") + "/.local/share/torqueway";
    }
    return d.c_str();
}

const char *GetSaveDirectory() {
    return S().folder.c_str();
}

const char *GetCardPath(int port) {
    static std::string p[kPorts];
    if (port < 0 || port >= kPorts)
        return "";
    p[port] = CardPath(port);
    return p[port].c_str();
}

void Mount() {
    State &s = S();
    std::lock_guard<std::recursive_mutex> g(s.lock);
    for (Handle &h : s.handles)
        h = Handle{};
    s.pending = false;
    for (int port = 0; port < kPorts; ++port)
        MountPort(port);
}

void Describe(int port, char *text, size_t size) {
    State &s = S();
    std::lock_guard<std::recursive_mutex> g(s.lock);
    if (port < 0 || port >= kPorts) {
        std::snprintf(text, size, "no such slot");
        return;
    }
    const Card &c = s.cards[port];
    if (!c.refusal.empty()) {
        std::snprintf(text, size, "%s", c.refusal.c_str());
    } else if (!c.present) {
        std::snprintf(text, size, "no card");
    } else if (!c.formatted) {
        std::snprintf(text, size, "%s, unformatted", CardPath(port).c_str());
    } else {
        uint32_t freeKb = FreeClusters(c);
        std::snprintf(text, size, "%s, formatted, %u,%03u KB free, %zu save%s", CardPath(port).c_str(),
                      freeKb / 1000, freeKb % 1000, c.dirs.size(), c.dirs.size() == 1 ? "" : "s");
        // Below 1000 the line is written again without the comma form: 7984 reads as 7,984, but
        // 512 would have read as 0,512.
        if (freeKb < 1000)
            std::snprintf(text, size, "%s, formatted, %u KB free, %zu save%s", CardPath(port).c_str(), freeKb,
                          c.dirs.size(), c.dirs.size() == 1 ? "" : "s");
    }
    // The saves lost to damage, named once.
    for (const std::string &name : c.damaged) {
        const size_t used = std::strlen(text);
        if (used + 1 < size)
            std::snprintf(text + used, size - used,
                          "; save \"%s\" left out: its checksum does not match (damaged)", name.c_str());
    }
}

const char *GetRefusal(int port) {
    return port >= 0 && port < kPorts ? S().cards[port].refusal.c_str() : "";
}

void Reset() {
    State &s = S();
    std::lock_guard<std::recursive_mutex> g(s.lock);
    for (Card &c : s.cards)
        c = Card{};
    for (Handle &h : s.handles)
        h = Handle{};
    s.pending = false;
    s.folder.clear();
    // nextSerial is left alone, so cards made after a reset do not repeat a serial handed out
    // before it.
    s.committed = 0;
}

void Eject(int port) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    if (port < 0 || port >= kPorts)
        return;
    for (Handle &h : S().handles)
        if (h.used && h.port == port)
            h = Handle{};
    S().cards[port] = Card{};
}

void Insert(int port) {
    State &s = S();
    std::lock_guard<std::recursive_mutex> g(s.lock);
    if (port < 0 || port >= kPorts)
        return;
    MountPort(port);
    Card &c = s.cards[port];
    // With no file and no refusal the port gets a fresh formatted card, which a plain mount gives
    // just to port 0. A refused file still leaves the slot empty.
    if (!c.present && c.refusal.empty()) {
        c.present = true;
        c.formatted = true;
    }
    if (c.present) {
        // A new serial and the changed mark make the card look exchanged even if the file is the
        // same. The serial reaches the file with the next commit.
        c.serial = s.nextSerial++;
        c.changed = true;
    }
}

void SetUnformatted(int port) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    if (port >= 0 && port < kPorts && S().cards[port].present) {
        // In memory alone: the card file keeps its saves until a format writes over it.
        S().cards[port].formatted = false;
        S().cards[port].dirs.clear();
    }
}

void SetFull(int port, bool full) {
    if (port >= 0 && port < kPorts)
        S().cards[port].full = full;
}

void SetFailing(int port, int result) {
    if (port >= 0 && port < kPorts)
        S().cards[port].failing = result;
}

void SetShortTransfers(int port, bool shortTransfers) {
    if (port >= 0 && port < kPorts)
        S().cards[port].shortTransfers = shortTransfers;
}

uint32_t GetSerial(int port) {
    return port >= 0 && port < kPorts ? S().cards[port].serial : 0;
}

uint64_t BytesCommitted() {
    return S().committed;
}

bool ParseCardFile(const uint8_t *data, size_t size, char *problem, size_t problemSize) {
    Card c;
    return Parse(data, size, c, problem, problemSize);
}

} // namespace Host::Memcard

using namespace Host::Memcard;

int sceMcInit() {
    return 0;
}

int sceMcEnd() {
    return 0;
}

int sceMcGetInfo(int port, int slot, int *type, int *free, int *format) {
    State &s = S();
    std::lock_guard<std::recursive_mutex> g(s.lock);
    // Checked here because this call does not go through Start; it fills in its outputs at once,
    // while the result waits for sceMcSync.
    if (s.pending)
        return -1;
    int r = sceMcResNoCard;
    int t = 0, f = 0, fm = 0;
    if (port >= 0 && port < kPorts && slot == 0 && s.cards[port].present) {
        Card &c = s.cards[port];
        t = sceMcTypePS2;
        fm = c.formatted ? 1 : 0;
        f = c.formatted ? static_cast<int>(FreeClusters(c)) : 0;
        // A changed card comes before the other results and is told once, since the mark is
        // cleared next; the following call gives the card's own state.
        r = c.changed ? sceMcResChangedCard : c.failing ? c.failing : c.formatted ? 0 : sceMcResNoFormat;
        c.changed = false;
    }
    if (type)
        *type = t;
    if (free)
        *free = f;
    if (format)
        *format = fm;
    Finish(sceMcFuncNoCardInfo, r);
    return 0;
}

int sceMcOpen(int port, int slot, const char *name, int mode) {
    return Start(sceMcFuncNoOpen, [&] { return OpenLocked(port, slot, name, mode); });
}

int sceMcClose(int fd) {
    return Start(sceMcFuncNoClose, [&] { return CloseLocked(fd); });
}

int sceMcFlush(int fd) {
    return Start(sceMcFuncNoFlush, [&] { return GetHandle(fd) ? 0 : sceMcResNoEntry; });
}

int sceMcRead(int fd, void *buffer, int size) {
    return Start(sceMcFuncNoRead, [&] { return ReadLocked(fd, buffer, size); });
}

int sceMcWrite(int fd, const void *buffer, int size) {
    return Start(sceMcFuncNoWrite, [&] { return WriteLocked(fd, buffer, size); });
}

int sceMcSeek(int fd, int offset, int origin) {
    return Start(sceMcFuncNoSeek, [&] { return SeekLocked(fd, offset, origin); });
}

int sceMcMkdir(int port, int slot, const char *name) {
    return Start(sceMcFuncNoMkdir, [&] { return MkdirLocked(port, slot, name); });
}

int sceMcDelete(int port, int slot, const char *name) {
    return Start(sceMcFuncNoDelete, [&] { return DeleteLocked(port, slot, name); });
}

int sceMcFormat(int port, int slot) {
    return Start(sceMcFuncNoFormat, [&] { return FormatLocked(port, slot); });
}

int sceMcChdir(int port, int slot, const char *newDir, char *) {
    return Start(sceMcFuncNoChDir, [&] { return ChdirLocked(port, slot, newDir); });
}

int sceMcGetDir(int port, int slot, const char *name, unsigned mode, int maxent, sceMcTblGetDir *table) {
    return Start(sceMcFuncNoGetDir, [&] { return GetDirLocked(port, slot, name, mode, maxent, table); });
}

int sceMcSetFileInfo(int port, int slot, const char *name, const char *info, unsigned valid) {
    return Start(sceMcFuncNoFileInfo, [&] { return SetFileInfoLocked(port, slot, name, info, valid); });
}

// The first argument is ignored, as the work was done before the operation returned. Gives 1 with
// a result and frees the way for the next operation, or -1 when none is waiting.
int sceMcSync(int, int *cmd, int *result) {
    State &s = S();
    std::lock_guard<std::recursive_mutex> g(s.lock);
    if (!s.pending)
        return -1;
    s.pending = false;
    if (cmd)
        *cmd = s.pendingCmd;
    if (result)
        *result = s.pendingResult;
    return 1;
}
