/*
 * Links a relocatable ELF image with MIPS relocations in place, in the memory it was loaded into,
 * and runs constructors for its typed objects. Building a DynamicLoader does this in order: Check
 * tests the tables and finds imports without changing the image, Initialize rewrites names and
 * indexes symbols, and Resolve patches the image and runs the constructors. Linked images form a
 * list headed by hashhead, where later images find their imports. The static pools supply further
 * symbols and the constructors by type name, so they must be filled before an image needs them. A
 * failure leaves its text in mError.
 */
#include "QivGL4Anim/DynamicLoader.hpp"

#include "Nokra/bPrintf.hpp"
#include "QivGL4Anim/QivGL4Internal.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstring>

using namespace QivGL4Tool;
using QivGL4Internal::QivGL4Free;
using QivGL4Internal::QivGL4Malloc;

namespace QivGL4 {

// Head of the list of linked images, newest first, since Initialize pushes at the front.
// FindExternal and FindImageOf walk it, so an image is visible to them from the end of Initialize
// until Release.
HashPointer *hashhead = nullptr;

SymbolPool DynamicLoader::gSymbolPool;
ConstructorPool DynamicLoader::gConsPool;
// Makers for imports whose names start with RUNTIME_ALLOC::, by type. Check only asks whether the
// type is known; the object is made in ResolveExternal.
RuntimeAllocConstructorPool DynamicLoader::gRuntimeAllocConsPool;
bool DynamicLoader::VersionCheck = true;

namespace {

// How the link found an import, kept in st_other.
enum : uint8_t {
    kMarkAbsolute = 1,
    kMarkOtherImage = 2,
    kMarkSearchFunction = 3,
    kMarkSymbolPool = 4,
    kMarkRuntimeAlloc = 5,
};

bool IsImportMarker(uint8_t other) {
    return other >= kMarkOtherImage && other <= kMarkRuntimeAlloc;
}

// What the check made of each symbol a relocation names: unseen, nothing
// to look up, or the marker of how the import was found (its address kept;
// a run-time allocation is made during the link).
enum : uint8_t {
    // These share mImportState with the markers above, so they must stay below kMarkOtherImage
    // (2), or IsImportMarker would take them for found imports.
    kImportUnseen = 0,
    kImportNone = 1,
};

constexpr const char kRuntimePrefix[] = "RUNTIME_ALLOC::";
// Written into the last (padding) byte of the ELF identification once an
// image is linked: its words are rewritten, so it cannot be linked again.
constexpr int kLinkedMarkAt = 15;
constexpr uint8_t kLinkedMark = 0x4C;
constexpr const char kTypeMarker = 0x7F;

// The typed-object form "__" type ":::" name, rewritten in place as name,
// zero, 0x7F, type, zero (three bytes shorter). s ends inside its table.
void RewriteTypedName(char *s) {
    if (s[0] != '_' || s[1] != '_')
        return;
    char *sep = std::strstr(s + 2, ":::");
    if (!sep)
        return;
    // For "__Foo:::bar" the type length is 3 and the name is "bar". The 12 bytes, counting the
    // final zero, become bar, zero, 0x7F, Foo, zero, which is 9.
    const size_t typeLength = static_cast<size_t>(sep - (s + 2));
    const char *name = sep + 3;
    const size_t nameLength = std::strlen(name);
    // The type is saved first because the moved name can overwrite it. A type longer than 127
    // characters is cut to 127.
    char type[128];
    const size_t kept = typeLength < sizeof(type) - 1 ? typeLength : sizeof(type) - 1;
    std::memcpy(type, s + 2, kept);
    type[kept] = 0;
    std::memmove(s, name, nameLength + 1);
    s[nameLength + 1] = kTypeMarker;
    std::memcpy(s + nameLength + 2, type, kept + 1);
}

// Every string of a table in turn, by their lengths before any rewrite.
void RewriteTypedNames(char *table, uint32_t size) {
    uint32_t at = 0;
    while (at < size) {
        // Taken before the rewrite so that the step covers the whole old string. Measured
        // afterwards, "__Foo:::bar" would give 3 instead of 11, and the walk would go on at the
        // 0x7F byte and treat the type as a string of its own.
        const size_t length = std::strlen(table + at);
        RewriteTypedName(table + at);
        at += static_cast<uint32_t>(length) + 1;
    }
}

// The type after a rewritten name's terminator, "" when it has none.
const char *TypeOf(const char *table, uint32_t size, uint32_t at) {
    const size_t length = std::strlen(table + at);
    const uint32_t marker = at + static_cast<uint32_t>(length) + 1;
    return marker + 1 < size && table[marker] == kTypeMarker ? table + marker + 1 : "";
}

// Relocation places may lie on any byte, as Check tests their range alone; memcpy reads them
// without needing alignment.
uint32_t Load32(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void Store32(uint8_t *p, uint32_t v) {
    std::memcpy(p, &v, 4);
}
uint16_t Load16(const uint8_t *p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
void Store16(uint8_t *p, uint16_t v) {
    std::memcpy(p, &v, 2);
}

void *FromOffset(uint32_t offset) {
    return bPtr32<void>{offset}.get();
}

} // namespace

// The classic ELF string hash cut to its low 8 bits, which gives a bucket from 0 to 255: "ab"
// gives 0x61, then 0x610 + 0x62 = 0x672, so bucket 0x72. Initialize and dlsym must both use it, or
// indexed names would not be found.
unsigned int elfhash(const char *name) {
    uint64_t h = 0;
    for (const signed char *p = reinterpret_cast<const signed char *>(name); *p; ++p) {
        h = (h << 4) + static_cast<uint64_t>(static_cast<int64_t>(*p));
        const uint64_t g = h & 0xF0000000u;
        if (g)
            h ^= g >> 24;
        h &= ~g;
    }
    return static_cast<unsigned int>(h & 0xFF);
}

// ---- SymbolPool ----

SymbolPool::~SymbolPool() {
    Clear();
}

// Frees the entries with the table and leaves an empty pool that Insert can fill again. Names
// returned by AddSymbol point into the entries and are invalid afterwards.
void SymbolPool::Clear() {
    if (mpSymbolTable) {
        for (int i = 0; i < mTableLength; ++i)
            if (mpSymbolTable[i])
                QivGL4Free(mpSymbolTable[i], 0);
        QivGL4Free(mpSymbolTable, static_cast<unsigned int>(mTableLength * sizeof(void *)));
    }
    mpSymbolTable = nullptr;
    mTableLength = 0;
    mTableSize = 0;
}

// The result depends on mTableLength, which must not be 0, so every entry has to be placed again
// when the length changes.
unsigned int SymbolPool::SlotOf(const char *name) const {
    uint32_t h = 0;
    for (const signed char *p = reinterpret_cast<const signed char *>(name); *p; ++p)
        h = h ^ (h << 5) ^ static_cast<uint32_t>(static_cast<int32_t>(*p));
    return h % static_cast<uint32_t>(mTableLength);
}

namespace {
// An entry is one block: the address first, then the name with its zero. AddSymbol writes this
// layout and these two helpers read it.
const char *EntryName(const void *entry) {
    return static_cast<const char *>(entry) + sizeof(void *);
}
void *EntryAddress(const void *entry) {
    void *address;
    std::memcpy(&address, entry, sizeof(address));
    return address;
}
} // namespace

// Uses linear probing and keeps the pointer it is given, which Clear later frees. Names are not
// compared, so a name added twice has two entries and Search returns the one it meets first.
void SymbolPool::Insert(void *entry) {
    if (!mpSymbolTable) {
        mpSymbolTable = static_cast<void **>(
            QivGL4Malloc(INIT_TABLE_SIZE * sizeof(void *), "QivGL4::SymbolPool::mpSymbolTable"));
        if (!mpSymbolTable)
            return;
        std::memset(mpSymbolTable, 0, INIT_TABLE_SIZE * sizeof(void *));
        mTableLength = INIT_TABLE_SIZE;
        mTableSize = 0;
    }
    unsigned int slot = SlotOf(EntryName(entry));
    // The probe ends only at an empty slot. Doubling the table as soon as its last slot is taken
    // provides one for the next call.
    while (mpSymbolTable[slot])
        slot = (slot + 1) % static_cast<unsigned int>(mTableLength);
    mpSymbolTable[slot] = entry;
    if (++mTableSize < mTableLength)
        return;
    // Completely full: twice the slots, every entry placed again.
    void **old = mpSymbolTable;
    const int oldLength = mTableLength;
    void **grown = static_cast<void **>(QivGL4Malloc(
        static_cast<unsigned int>(2 * oldLength * sizeof(void *)), "QivGL4::SymbolPool::mpSymbolTable"));
    if (!grown)
        return;
    std::memset(grown, 0, 2 * static_cast<size_t>(oldLength) * sizeof(void *));
    // The new length must be set before the entries go back, since SlotOf reduces by it. The old
    // entries cannot fill twice as many slots, so the recursive Insert does not grow the table
    // again.
    mpSymbolTable = grown;
    mTableLength = 2 * oldLength;
    mTableSize = 0;
    for (int i = 0; i < oldLength; ++i)
        if (old[i])
            Insert(old[i]);
    QivGL4Free(old, static_cast<unsigned int>(oldLength * sizeof(void *)));
}

const char *SymbolPool::AddSymbol(const char *name, void *address) {
    const size_t length = std::strlen(name);
    void *entry = QivGL4Malloc(static_cast<unsigned int>(sizeof(void *) + length + 1), "QivGL4::SymbolEntry");
    if (!entry)
        return nullptr;
    std::memcpy(entry, &address, sizeof(address));
    std::memcpy(static_cast<char *>(entry) + sizeof(void *), name, length + 1);
    Insert(entry);
    return EntryName(entry);
}

void *SymbolPool::Search(const char *name, bool &found) const {
    found = false;
    if (!mpSymbolTable || mTableLength == 0)
        return nullptr;
    unsigned int slot = SlotOf(name);
    // Empty slots do not stop the probe, so a miss visits every slot. found stays false then,
    // which tells a missing name from one stored with a null address.
    for (int probe = 0; probe < mTableLength + 2; ++probe) {
        const void *entry = mpSymbolTable[slot];
        if (entry && std::strcmp(EntryName(entry), name) == 0) {
            found = true;
            return EntryAddress(entry);
        }
        slot = (slot + 1) % static_cast<unsigned int>(mTableLength);
    }
    return nullptr;
}

// ---- constructor pools ----

void ConstructorPool::AddType(const char *type, Constructor constructor, Destructor destructor) {
    conspool.AddSymbol(type, reinterpret_cast<void *>(constructor));
    despool.AddSymbol(type, reinterpret_cast<void *>(destructor));
}
// Returns null both for an unknown type and for one registered with a null constructor;
// RunConstructors treats the two alike.
Constructor ConstructorPool::FindConstructor(const char *type) const {
    bool found;
    return reinterpret_cast<Constructor>(conspool.Search(type, found));
}
Destructor ConstructorPool::FindDestructor(const char *type) const {
    bool found;
    return reinterpret_cast<Destructor>(despool.Search(type, found));
}
void ConstructorPool::Clear() {
    conspool.Clear();
    despool.Clear();
}

void RuntimeAllocConstructorPool::AddType(const char *type, RuntimeAllocConstructor constructor,
                                          RuntimeAllocDestructor destructor) {
    conspool.AddSymbol(type, reinterpret_cast<void *>(constructor));
    despool.AddSymbol(type, reinterpret_cast<void *>(destructor));
}
RuntimeAllocConstructor RuntimeAllocConstructorPool::FindConstructor(const char *type) const {
    bool found;
    return reinterpret_cast<RuntimeAllocConstructor>(conspool.Search(type, found));
}
RuntimeAllocDestructor RuntimeAllocConstructorPool::FindDestructor(const char *type) const {
    bool found;
    return reinterpret_cast<RuntimeAllocDestructor>(despool.Search(type, found));
}
void RuntimeAllocConstructorPool::Clear() {
    conspool.Clear();
    despool.Clear();
}

// ---- DynamicLoader ----

void *DynamicLoader::operator new(std::size_t size) noexcept {
    // Because the operator is noexcept, a null result makes the new expression yield null without
    // running the constructor.
    return QivGL4Malloc(static_cast<unsigned int>(size), "QivGL4::DynamicLoader");
}

void DynamicLoader::operator delete(void *block, std::size_t size) {
    QivGL4Free(block, static_cast<unsigned int>(size));
}

DynamicLoader::DynamicLoader(void *image, unsigned int length, DynamicUserCallback search)
    : handle(nullptr), nDestructors(0), destructors(nullptr), RuntimeAllocDestructors(nullptr), mpData(image),
      mDataLen(length), mpReloc(nullptr), mSearchCallback(search), mNumPatchAddresses(0),
      mMaxPatchAddresses(0), mpPatchAddresses32(nullptr), mIsResolved(false), mError{} {
    // A refused image stays unchanged and never enters the list. The two tables are set to null
    // because the destructor frees them again.
    if (!Check()) {
        QivGL4Free(mImportState, 0);
        QivGL4Free(mImportAddress, 0);
        mImportState = nullptr;
        mImportAddress = nullptr;
        return;
    }
    Initialize(search);
    Resolve();
    DoVersionCheck();
}

DynamicLoader::~DynamicLoader() {
    // The image leaves the list first, so no destructor run below can find it through hashhead.
    // The destructor lists hold their own data pointers and do not need the link record. The image
    // memory itself is not freed here.
    Release();
    RunDestructors();
    if (mpPatchAddresses32)
        QivGL4Free(mpPatchAddresses32, static_cast<unsigned int>(mMaxPatchAddresses * sizeof(uint32_t)));
    QivGL4Free(mImportState, 0);
    QivGL4Free(mImportAddress, 0);
}

bool DynamicLoader::Fail(const char *format, ...) {
    va_list args;
    va_start(args, format);
    bVSNPrintf(mError, sizeof(mError), format, args);
    va_end(args);
    return false;
}

// Gives the arena offset that Initialize stored for a section, or 0 without a handle or for an
// index past the table.
uint32_t DynamicLoader::SectionOffset(unsigned int index) const {
    if (!handle || index >= handle->e->e_shnum)
        return 0;
    return handle->sections[index].sh_voffset.Offset;
}

// Tries the sources in a fixed order: linked images from newest to oldest, the search callback,
// the symbol pool, then the run-time makers. The first source that knows the name decides, even if
// its address cannot be used and the result is false.
bool DynamicLoader::FindExternal(const char *name, const char *type, uint32_t &address, uint8_t &marker) {
    for (HashPointer *h = hashhead; h; h = h->next) {
        if (h == handle)
            continue;
        if (void *found = dlsym(h, name)) {
            address = bArenaOffset(found);
            marker = kMarkOtherImage;
            return address != 0;
        }
    }
    if (mSearchCallback) {
        bool found = false;
        void *at = mSearchCallback(name, found);
        if (found) {
            address = bArenaOffset(at);
            marker = kMarkSearchFunction;
            // A name defined as null counts as found. An address that is not null but turns into
            // offset 0 is refused, since relocations work with the offset.
            return address != 0 || !at;
        }
    }
    bool found = false;
    void *at = gSymbolPool.Search(name, found);
    if (found) {
        address = bArenaOffset(at);
        marker = kMarkSymbolPool;
        return address != 0 || !at;
    }
    // Nothing is allocated yet, as the image can still be refused for another import. The address
    // stays 0 until ResolveExternal makes the object.
    if (std::strncmp(name, kRuntimePrefix, sizeof(kRuntimePrefix) - 1) == 0 &&
        gRuntimeAllocConsPool.FindConstructor(type)) {
        address = 0;
        marker = kMarkRuntimeAlloc;
        return true;
    }
    return false;
}

namespace {

struct Range {
    uint32_t start, end;
    unsigned int section; // the section header table and the ELF header: past the last
};

} // namespace

// What the link reads and rewrites (the header, the section table, symbol,
// string and relocation tables) must not overlap, and no relocation may
// patch it: each change would alter what the check has passed.
bool DynamicLoader::CheckLayout(const ELFSectionHeader *sections, uint32_t shnum, uint32_t shoff) {
    Range *ranges = static_cast<Range *>(QivGL4Malloc((shnum + 2) * sizeof(Range), "QivGL4::layout"));
    if (!ranges)
        return Fail("no memory to check its %u sections", shnum);
    int n = 0;
    ranges[n++] = {0, static_cast<uint32_t>(sizeof(ELFHeader)), 0xFFFFFFFFu};
    ranges[n++] = {shoff, shoff + shnum * static_cast<uint32_t>(sizeof(ELFSectionHeader)), 0xFFFFFFFFu};
    for (uint32_t i = 0; i < shnum; ++i) {
        const ELFSectionHeader &s = sections[i];
        if ((s.sh_type == SHT_SYMTAB || s.sh_type == SHT_STRTAB || s.sh_type == SHT_REL) && s.sh_size > 0)
            ranges[n++] = {s.sh_offset, s.sh_offset + s.sh_size, i};
    }
    // Once sorted by start, an overlap shows up between neighbours: 0 to 100, 120 to 180 and 150
    // to 200 fail at the last pair because 150 < 180. Ends are excluded, so ranges that only touch
    // pass.
    std::sort(ranges, ranges + n, [](const Range &a, const Range &b) { return a.start < b.start; });
    bool ok = true;
    for (int i = 1; i < n && ok; ++i)
        if (ranges[i].start < ranges[i - 1].end)
            ok = Fail("its tables overlap (bytes 0x%X and 0x%X)", ranges[i - 1].start, ranges[i].start);
    for (uint32_t i = 0; i < shnum && ok; ++i) {
        const ELFSectionHeader &s = sections[i];
        if (s.sh_type != SHT_REL || s.sh_size < sizeof(ELF32_Rel))
            continue;
        const ELFSectionHeader &patched = sections[s.sh_info];
        const uint32_t start = patched.sh_offset, end = patched.sh_offset + patched.sh_size;
        // Two spans overlap when each starts before the other ends. Plain data and code sections
        // are not among the ranges, as those are what relocations are meant to patch.
        for (int r = 0; r < n; ++r)
            if (start < ranges[r].end && ranges[r].start < end) {
                ok = Fail("relocation section %u patches its tables (section %u)", i, s.sh_info);
                break;
            }
    }
    QivGL4Free(ranges, (shnum + 2) * sizeof(Range));
    return ok;
}

// Everything the link reads and writes, checked against the image before
// anything of it changes.
bool DynamicLoader::Check() {
    const uint8_t *image = static_cast<const uint8_t *>(mpData);
    const uint32_t length = mDataLen;
    if (!image || length < sizeof(ELFHeader))
        return Fail("%u bytes are too few for an ELF header", length);
    // Addresses in the link are 32-bit arena offsets, so both ends of the image must lie in the
    // arena.
    if (!bArenaContains(image) || !bArenaContains(image + length - 1))
        return Fail("the image lies outside the memory arena");
    if ((reinterpret_cast<uintptr_t>(image) & 3) != 0)
        return Fail("the image is not on a 4-byte boundary");
    ELFHeader header;
    std::memcpy(&header, image, sizeof(header));
    // Linking adds to words in place, so a second pass would add the addresses twice.
    if (header.e_ident[kLinkedMarkAt] == kLinkedMark)
        return Fail("it is linked already (an image is linked once, as it was loaded)");
    const uint32_t shoff = header.e_shoff, shnum = header.e_shnum;
    // The order matters: shoff is tested against length before length - shoff is formed, and the
    // division avoids a product that could wrap.
    if ((shoff & 3) != 0 || shoff > length || shnum > (length - shoff) / sizeof(ELFSectionHeader))
        return Fail("its table of %u sections at byte 0x%X lies outside its %u bytes", shnum, shoff, length);
    if (shnum == 0)
        return true;
    if (header.e_shstrndx >= shnum)
        return Fail("its section-name table %u is not one of its %u sections", header.e_shstrndx, shnum);
    const ELFSectionHeader *sections = reinterpret_cast<const ELFSectionHeader *>(image + shoff);
    for (uint32_t i = 0; i < shnum; ++i) {
        const ELFSectionHeader &s = sections[i];
        if (s.sh_type == 0 || s.sh_type == SHT_NOBITS)
            continue;
        // Comparing the size with the bytes left avoids a sum that could wrap: with length 1000
        // and offset 900, a size of 200 fails because only 100 remain.
        if (s.sh_offset > length || s.sh_size > length - s.sh_offset)
            return Fail("section %u (0x%X bytes at 0x%X) lies outside its %u bytes", i, s.sh_size,
                        s.sh_offset, length);
    }
    const ELFSectionHeader &names = sections[header.e_shstrndx];
    const char *nameTable = reinterpret_cast<const char *>(image + names.sh_offset);
    // With a zero as the table's last byte, strcmp on a name that starts inside the table also
    // stops inside it.
    const bool namesUsable = names.sh_type != 0 && names.sh_type != SHT_NOBITS && names.sh_size > 0 &&
                             nameTable[names.sh_size - 1] == 0;
    auto sectionName = [&](uint32_t i) -> const char * {
        return sections[i].sh_name < names.sh_size ? nameTable + sections[i].sh_name : nullptr;
    };
    int symtab = -1, strtab = -1;
    for (uint32_t i = 0; i < shnum; ++i) {
        const ELFSectionHeader &s = sections[i];
        if (s.sh_type != SHT_STRTAB && s.sh_type != SHT_SYMTAB && s.sh_type != SHT_REL)
            continue;
        if (s.sh_type != SHT_REL) {
            if (!namesUsable)
                return Fail("its section-name table %u does not end its last name", header.e_shstrndx);
            const char *name = sectionName(i);
            if (!name)
                return Fail("section %u's name lies outside the section-name table", i);
            // The same ending rule keeps strlen inside the table when names are rewritten or
            // hashed. With several .strtab sections the last one is used, here and in Initialize.
            if (s.sh_type == SHT_STRTAB && std::strcmp(name, ".strtab") == 0) {
                strtab = static_cast<int>(i);
                const char *table = reinterpret_cast<const char *>(image + s.sh_offset);
                if (s.sh_size > 0 && table[s.sh_size - 1] != 0)
                    return Fail("its string table %u does not end its last name", i);
            }
            if (s.sh_type == SHT_SYMTAB && std::strcmp(name, ".symtab") == 0)
                symtab = static_cast<int>(i);
        }
        // CheckLayout uses sh_info as an index and Initialize turns both numbers into offsets, so
        // they are tested before either runs.
        if (s.sh_link >= shnum)
            return Fail("section %u links section %u of %u", i, s.sh_link, shnum);
        if (s.sh_type == SHT_REL && s.sh_info >= shnum)
            return Fail("relocation section %u patches section %u of %u", i, s.sh_info, shnum);
    }
    if (!CheckLayout(sections, shnum, shoff))
        return false;
    uint32_t stringsSize = 0;
    const char *strings = nullptr;
    if (strtab >= 0) {
        stringsSize = sections[strtab].sh_size;
        strings = reinterpret_cast<const char *>(image + sections[strtab].sh_offset);
    }
    int numSymbols = 0;
    const ELF32_Sym *symbols = nullptr;
    if (symtab >= 0) {
        const ELFSectionHeader &s = sections[symtab];
        if ((s.sh_offset & 3) != 0)
            return Fail("its symbol table at byte 0x%X is not on a 4-byte boundary", s.sh_offset);
        numSymbols = static_cast<int>(s.sh_size) / static_cast<int>(sizeof(ELF32_Sym));
        symbols = reinterpret_cast<const ELF32_Sym *>(image + s.sh_offset);
        if (numSymbols > 0 && !strings)
            return Fail("its %d symbols have no string table", numSymbols);
        for (int i = 0; i < numSymbols; ++i)
            if (symbols[i].st_name >= stringsSize)
                return Fail("symbol %d's name (byte 0x%X) lies outside the %u-byte string table", i,
                            symbols[i].st_name, stringsSize);
    }
    // Relocations: their places, their symbols, and the imports among them.
    int imports = 0;
    for (uint32_t i = 0; i < shnum; ++i) {
        const ELFSectionHeader &s = sections[i];
        if (s.sh_type != SHT_REL || s.sh_size < sizeof(ELF32_Rel))
            continue;
        if ((s.sh_offset & 3) != 0)
            return Fail("relocation section %u at byte 0x%X is not on a 4-byte boundary", i, s.sh_offset);
        // Every relocation section must use the one symbol table checked above, because numSymbols
        // and mImportState refer to its symbols.
        if (symtab < 0 || s.sh_link != static_cast<uint32_t>(symtab))
            return Fail("relocation section %u links section %u, not the symbol table", i, s.sh_link);
        const ELFSectionHeader &patched = sections[s.sh_info];
        if (patched.sh_type == SHT_NOBITS || patched.sh_type == 0)
            return Fail("relocation section %u patches section %u, which has no bytes in the image", i,
                        s.sh_info);
        const ELF32_Rel *rel = reinterpret_cast<const ELF32_Rel *>(image + s.sh_offset);
        const uint32_t count = s.sh_size / sizeof(ELF32_Rel);
        for (uint32_t r = 0; r < count; ++r) {
            // Four bytes must fit even where the patch is 16 bits wide. The size is tested first
            // so that the subtraction cannot wrap; a 16-byte section allows offsets up to 12.
            if (patched.sh_size < 4 || rel[r].r_offset > patched.sh_size - 4)
                return Fail("relocation %u of section %u patches byte 0x%X of the 0x%X bytes of section %u",
                            r, i, rel[r].r_offset, patched.sh_size, s.sh_info);
            // r_info holds the symbol index above its low byte, which is the relocation type:
            // 0x502 is symbol 5, type 2.
            const uint32_t index = rel[r].r_info >> 8;
            if (index >= static_cast<uint32_t>(numSymbols))
                return Fail("relocation %u of section %u names symbol %u of %d", r, i, index, numSymbols);
            // An import is a symbol whose section index is 0 or past the section table. Symbol 0
            // is the null symbol, and types from 4 (file) up are not looked up.
            const ELF32_Sym &symbol = symbols[index];
            if (index != 0 && (symbol.st_info & 0xF) < 4 &&
                (symbol.st_shndx == 0 || symbol.st_shndx >= shnum))
                ++imports;
        }
    }
    if (imports == 0)
        return true;
    // Imports are looked up by their names as indexing will leave them, in
    // a copy of the string table, so a refused image is left untouched.
    mImportState =
        static_cast<uint8_t *>(QivGL4Malloc(static_cast<unsigned int>(numSymbols), "QivGL4::imports"));
    mImportAddress = static_cast<uint32_t *>(
        QivGL4Malloc(static_cast<unsigned int>(numSymbols) * 4u, "QivGL4::import addresses"));
    char *copy = static_cast<char *>(QivGL4Malloc(stringsSize, "QivGL4::import names"));
    if (!mImportState || !mImportAddress || !copy) {
        QivGL4Free(copy, stringsSize);
        return Fail("no memory to resolve its %d imports", imports);
    }
    std::memset(mImportState, kImportUnseen, static_cast<size_t>(numSymbols));
    std::memcpy(copy, strings, stringsSize);
    RewriteTypedNames(copy, stringsSize);
    bool ok = true;
    for (uint32_t i = 0; i < shnum && ok; ++i) {
        const ELFSectionHeader &s = sections[i];
        if (s.sh_type != SHT_REL)
            continue;
        const ELF32_Rel *rel = reinterpret_cast<const ELF32_Rel *>(image + s.sh_offset);
        const uint32_t count = s.sh_size / sizeof(ELF32_Rel);
        for (uint32_t r = 0; r < count && ok; ++r) {
            const uint32_t index = rel[r].r_info >> 8;
            const ELF32_Sym &symbol = symbols[index];
            // Several relocations can name one symbol; the first one settles its state and the
            // rest skip the lookup.
            if (mImportState[index] != kImportUnseen)
                continue;
            mImportState[index] = kImportNone;
            if (index == 0 || (symbol.st_info & 0xF) >= 4 ||
                (symbol.st_shndx != 0 && symbol.st_shndx < shnum))
                continue;
            const char *name = copy + symbol.st_name;
            uint8_t marker = 0;
            if (!FindExternal(name, TypeOf(copy, stringsSize, symbol.st_name), mImportAddress[index],
                              marker)) {
                // Fail prints the name into mError now, before the copy that holds it is freed.
                Fail("it imports \"%s\", which no loaded image defines", name);
                ok = false;
            } else {
                mImportState[index] = marker;
            }
        }
    }
    QivGL4Free(copy, stringsSize);
    return ok;
}

void DynamicLoader::Initialize(DynamicUserCallback search) {
    HashPointer *h = static_cast<HashPointer *>(QivGL4Malloc(sizeof(HashPointer), nullptr));
    if (!h) {
        Fail("no memory for its link record");
        return;
    }
    std::memset(h, 0, sizeof(*h));
    uint8_t *image = static_cast<uint8_t *>(mpData);
    h->e = reinterpret_cast<ELFHeader *>(image);
    h->mpDynamicLoader = this;
    h->sections = reinterpret_cast<ELFSectionHeader *>(image + h->e->e_shoff);
    const unsigned int shnum = h->e->e_shnum;
    handle = h; // SectionOffset reads the table through it
    const uint32_t base = bArenaOffset(image);
    for (unsigned int i = 0; i < shnum; ++i) {
        ELFSectionHeader &s = h->sections[i];
        // All offsets are filled in before the next loop, because a section can link to one that
        // comes later in the table.
        s.sh_voffset.Offset = s.sh_offset <= mDataLen ? base + s.sh_offset : 0;
    }
    const char *nameTable =
        shnum ? reinterpret_cast<const char *>(h->sections[h->e->e_shstrndx].sh_voffset.get()) : nullptr;
    for (unsigned int i = 0; i < shnum; ++i) {
        ELFSectionHeader &s = h->sections[i];
        switch (s.sh_type) {
        case SHT_STRTAB:
            if (std::strcmp(nameTable + s.sh_name, ".strtab") == 0) {
                h->strtab = reinterpret_cast<char *>(s.sh_voffset.get());
                mStrtabSize = s.sh_size;
                // Done before any symbol is hashed, so the buckets are built from plain names. A
                // rewritten name starts at the same byte as before, so a symbol's st_name still
                // finds it.
                RewriteTypedNames(h->strtab, s.sh_size);
            }
            break;
        case SHT_SYMTAB:
            s.sh_vlink.Offset = SectionOffset(s.sh_link);
            if (std::strcmp(nameTable + s.sh_name, ".symtab") == 0) {
                h->symtab = reinterpret_cast<ELF32_Sym *>(s.sh_voffset.get());
                h->symbols_num = static_cast<int>(s.sh_size) / static_cast<int>(sizeof(ELF32_Sym));
            }
            break;
        case SHT_REL:
            s.sh_vinfo.Offset = SectionOffset(s.sh_info);
            s.sh_vlink.Offset = SectionOffset(s.sh_link);
            break;
        default:
            break;
        }
    }
    h->pSearchFunction = search;
    // A separate end value is needed because 0 is a valid symbol index, and zeroed buckets would
    // all point to symbol 0.
    for (uint64_t &bucket : h->hash)
        bucket = HashPointer::kEnd;
    const int n = h->symbols_num;
    if (n > 0) {
        h->chain = static_cast<uint64_t *>(
            QivGL4Malloc(static_cast<unsigned int>(n * 8), "QivGL4::dynamic symbols"));
        h->isOriginal = static_cast<int32_t *>(
            QivGL4Malloc(static_cast<unsigned int>(n * 4), "QivGL4::dynamic symbols 2"));
    }
    // h is not in the list yet, so it can be freed without unlinking. The null handle then makes
    // Resolve return at once.
    if (n > 0 && (!h->chain || !h->isOriginal)) {
        QivGL4Free(h->chain, static_cast<unsigned int>(n * 8));
        QivGL4Free(h->isOriginal, static_cast<unsigned int>(n * 4));
        QivGL4Free(h, sizeof(HashPointer));
        handle = nullptr;
        Fail("no memory to index its %d symbols", n);
        return;
    }
    for (int i = 0; i < n; ++i) {
        const ELF32_Sym &symbol = h->symtab[i];
        const unsigned int bucket = elfhash(h->strtab + symbol.st_name);
        // Each symbol goes to the front of its bucket. If just 2 and 5 share one, the bucket holds
        // 5, chain[5] is 2 and chain[2] is kEnd, so dlsym meets 5 first.
        h->chain[i] = h->hash[bucket];
        h->hash[bucket] = static_cast<uint64_t>(i);
        // Noted now because ResolveExternal gives imports section number 1, after which they would
        // look defined by this image.
        h->isOriginal[i] = symbol.st_shndx != 0 && symbol.st_shndx < shnum;
    }
    h->next = hashhead;
    if (hashhead)
        hashhead->prev = h;
    h->prev = nullptr;
    hashhead = h;
    h->e->e_ident[kLinkedMarkAt] = kLinkedMark;
}

// Fills in an import's symbol the first time a relocation names it. Later relocations find the
// marker in st_other and take st_value as it stands.
void DynamicLoader::ResolveExternal(unsigned int index, ELF32_Sym &symbol) {
    if (!mImportState || !IsImportMarker(mImportState[index]))
        return;
    const uint8_t marker = mImportState[index];
    uint32_t address = mImportAddress[index];
    if (marker == kMarkRuntimeAlloc) {
        const char *name = handle->strtab + symbol.st_name;
        const char *type = TypeOf(handle->strtab, mStrtabSize, symbol.st_name);
        RuntimeAllocConstructor make = gRuntimeAllocConsPool.FindConstructor(type);
        int aux = 0;
        bool needsDestructor = false;
        // The maker gets the name without its prefix, and the full name as well. It can ask for a
        // destructor call through needsDestructor, and aux is kept for that call.
        void *made =
            make ? make(name + sizeof(kRuntimePrefix) - 1, this, aux, needsDestructor, name) : nullptr;
        if (needsDestructor && made) {
            auto *entry = static_cast<RuntimeAllocDestructorEntry *>(
                QivGL4Malloc(sizeof(RuntimeAllocDestructorEntry), nullptr));
            if (entry) {
                *entry = {gRuntimeAllocConsPool.FindDestructor(type), made, aux, RuntimeAllocDestructors};
                RuntimeAllocDestructors = entry;
            }
        }
        // What the arena cannot address stays null.
        address = bArenaOffset(made);
    }
    symbol.st_shndx = 1;
    symbol.st_other = marker;
    symbol.st_value = address;
    // Reset so that a run-time object is made once, however many relocations name it.
    mImportState[index] = kImportNone;
}

void DynamicLoader::Resolve() {
    if (!handle || handle->resolved)
        return;
    // Set before the work starts, since patches add to the image and must not be applied a second
    // time.
    handle->resolved = true;
    const unsigned int shnum = handle->e->e_shnum;
    const ELFSectionHeader *sections = handle->sections;
    for (unsigned int i = 0; i < shnum; ++i) {
        const ELFSectionHeader &s = sections[i];
        if (s.sh_type != SHT_REL)
            continue;
        const ELF32_Rel *rel = reinterpret_cast<const ELF32_Rel *>(s.sh_voffset.get());
        ELF32_Sym *symbols = reinterpret_cast<ELF32_Sym *>(s.sh_vlink.get());
        uint8_t *patched = s.sh_vinfo.get();
        const uint32_t count = s.sh_size / sizeof(ELF32_Rel);
        for (uint32_t r = 0; r < count; ++r) {
            const unsigned int index = rel[r].r_info >> 8;
            ELF32_Sym &symbol = symbols[index];
            if (mImportState && IsImportMarker(mImportState[index]))
                ResolveExternal(index, symbol);
            // S: imports carry their address, defined symbols their
            // section's offset plus the value.
            uint32_t S;
            // The marker test must come before the section test: a filled import has st_shndx 1,
            // and section 1's offset would be added to an address that is already complete. For a
            // symbol defined at 0x10 in a section at offset 0x2000, S is 0x2010.
            if ((symbol.st_info & 0xF) >= 4)
                S = 0;
            else if (IsImportMarker(symbol.st_other) || symbol.st_other == kMarkAbsolute)
                S = symbol.st_value;
            else if (symbol.st_shndx >= 1 && symbol.st_shndx < shnum)
                S = sections[symbol.st_shndx].sh_voffset.Offset + symbol.st_value;
            else
                S = symbol.st_value;
            uint8_t *P = patched + rel[r].r_offset;
            switch (rel[r].r_info & 0xFF) {
            case R_MIPS_32:
                // The word in the image holds the addend: 8 stored there and S = 0x2010 give
                // 0x2018.
                Store32(P, Load32(P) + S);
                break;
            case R_MIPS_26: {
                const uint32_t w = Load32(P);
                // The low 26 bits hold the addend in words and the top 6 the opcode, which is
                // kept. For w = 0x0C000004 and S = 0x1000, T is 0x1010 and the stored word is
                // 0x0C000404.
                const uint32_t T = S + ((w << 2) & 0x0FFFFFFFu);
                Store32(P, (w & 0xFC000000u) | ((T & 0x0FFFFFFFu) >> 2));
                break;
            }
            case R_MIPS_HI16:
                Store16(P, static_cast<uint16_t>(Load16(P) + (S >> 16)));
                break;
            case R_MIPS_LO16:
                Store16(P, static_cast<uint16_t>(Load16(P) + S));
                break;
            default:
                break;
            }
        }
    }
    QivGL4Free(mImportState, 0);
    QivGL4Free(mImportAddress, 0);
    mImportState = nullptr;
    mImportAddress = nullptr;
    // Runs after the last patch, because a constructor may follow pointers that relocations have
    // just filled in.
    RunConstructors();
    // mError is tested as well, since RunConstructors can fail and leave the handle in place.
    mIsResolved = handle != nullptr && !mError[0];
}

bool DynamicLoader::DoVersionCheck() {
    return true;
}

// Takes the image out of the list, frees its index and clears the handle, so a second call does
// nothing. GetCount then returns 0 and GetSymbol gives an empty symbol. The image stays patched
// and keeps its linked mark, and objects built in it are not destroyed here.
void DynamicLoader::Release() {
    HashPointer *h = handle;
    if (!h)
        return;
    if (h->next)
        h->next->prev = h->prev;
    if (h->prev)
        h->prev->next = h->next;
    else if (hashhead == h)
        hashhead = h->next;
    QivGL4Free(h->chain, static_cast<unsigned int>(h->symbols_num * 8));
    QivGL4Free(h->isOriginal, static_cast<unsigned int>(h->symbols_num * 4));
    QivGL4Free(h, sizeof(HashPointer));
    handle = nullptr;
    mIsResolved = false;
}

namespace {

// The constructor pool answers a type it lacks only after a full round of
// its slots; the types of one image repeat, so the last few are kept.
class TypeCache {
public:
    // A null result is stored like a found constructor, as misses are the costly lookups. Only the
    // pointer to the type is kept, so the string must outlive the cache.
    Constructor Find(const char *type) {
        for (int i = 0; i < mCount; ++i)
            if (std::strcmp(mEntries[i].type, type) == 0)
                return mEntries[i].constructor;
        const Constructor c = DynamicLoader::gConsPool.FindConstructor(type);
        mEntries[mNext] = {type, c};
        mNext = (mNext + 1) % kSize;
        if (mCount < kSize)
            ++mCount;
        return c;
    }

private:
    static constexpr int kSize = 8;
    struct Entry {
        const char *type;
        Constructor constructor;
    } mEntries[kSize];
    int mCount = 0, mNext = 0;
};

} // namespace

void DynamicLoader::RunConstructors() {
    // Two passes: the first counts the objects to size the destructor list, the second builds them
    // in symbol order.
    const int n = GetCount();
    TypeCache types;
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const Symbol s = GetSymbol(i);
        if (s.isInternalRef && types.Find(s.type))
            ++count;
    }
    if (count == 0)
        return;
    destructors = static_cast<DestructorEntry *>(QivGL4Malloc(
        static_cast<unsigned int>(count * sizeof(DestructorEntry)), "QivGL4::dynamic destructor list"));
    if (!destructors) {
        Fail("no memory for the destructor list of its %d objects", count);
        return;
    }
    nDestructors = 0;
    // The bound on count keeps the writes inside the list even if a constructor registers further
    // types while this loop runs.
    for (int i = 0; i < n && nDestructors < count; ++i) {
        const Symbol s = GetSymbol(i);
        if (!s.isInternalRef)
            continue;
        if (Constructor make = types.Find(s.type)) {
            make(s.data, this, s.name);
            destructors[nDestructors++] = {gConsPool.FindDestructor(s.type), s.data};
        }
    }
}

void DynamicLoader::RunDestructors() {
    if (destructors) {
        // The last object built is destroyed first. The image's objects go before the run-time
        // allocations, whose addresses may be patched into them.
        for (int i = nDestructors - 1; i >= 0; --i)
            if (destructors[i].d)
                destructors[i].d(destructors[i].data);
        QivGL4Free(destructors, static_cast<unsigned int>(nDestructors * sizeof(DestructorEntry)));
        destructors = nullptr;
    }
    nDestructors = 0;
    while (RuntimeAllocDestructorEntry *entry = RuntimeAllocDestructors) {
        RuntimeAllocDestructors = entry->next;
        if (entry->d)
            entry->d(entry->data, entry->auxData);
        QivGL4Free(entry, sizeof(*entry));
    }
}

int DynamicLoader::GetCount() const {
    return handle ? handle->symbols_num : 0;
}

DynamicLoader::Symbol DynamicLoader::GetSymbol(int index) const {
    Symbol out{nullptr, "", nullptr, false};
    if (!handle || index < 0 || index >= handle->symbols_num)
        return out;
    const ELF32_Sym &symbol = handle->symtab[index];
    out.name = handle->strtab + symbol.st_name;
    out.type = TypeOf(handle->strtab, mStrtabSize, symbol.st_name);
    out.isInternalRef = !IsImportMarker(symbol.st_other);
    // These values are complete arena offsets, while a symbol defined in a section needs that
    // section's offset added. A symbol that fits neither case keeps null data.
    if (symbol.st_other == kMarkAbsolute || IsImportMarker(symbol.st_other))
        out.data = FromOffset(symbol.st_value);
    else if (symbol.st_shndx >= 1 && symbol.st_shndx < handle->e->e_shnum)
        out.data = FromOffset(SectionOffset(symbol.st_shndx) + symbol.st_value);
    return out;
}

// index is a cursor: start at 0, and each hit sets it one past the match, so a hit at 4 leaves 5
// for the next call. On a miss, index and out stay as they were.
bool DynamicLoader::GetNextSymbol(const char *type, int &index, Symbol &out) const {
    for (int i = index < 0 ? 0 : index; i < GetCount(); ++i) {
        const Symbol s = GetSymbol(i);
        if (std::strcmp(s.type, type) == 0) {
            out = s;
            index = i + 1;
            return true;
        }
    }
    return false;
}

// The address can be null on a hit, so a loop must test the returned bool.
bool DynamicLoader::GetNextAddr(const char *type, int &index, void *&address) const {
    Symbol s;
    if (!GetNextSymbol(type, index, s))
        return false;
    address = s.data;
    return true;
}

// The parameter hides the member of the same name and must point to a HashPointer. Only symbols
// the image itself defines are returned, so it does not pass on what it imported. Names are
// compared in their rewritten form, without the type.
void *DynamicLoader::dlsym(void *handle, const char *name) {
    const HashPointer *h = static_cast<const HashPointer *>(handle);
    if (!h || !name)
        return nullptr;
    const unsigned int shnum = h->e->e_shnum;
    for (uint64_t i = h->hash[elfhash(name)]; i != HashPointer::kEnd; i = h->chain[i]) {
        const ELF32_Sym &symbol = h->symtab[i];
        if (!h->isOriginal[i] || std::strcmp(h->strtab + symbol.st_name, name) != 0)
            continue;
        if (symbol.st_shndx >= 1 && symbol.st_shndx < shnum)
            return FromOffset(h->sections[symbol.st_shndx].sh_voffset.Offset + symbol.st_value);
    }
    return nullptr;
}

// Returns the loader whose image bytes contain p, the end excluded, or null. Only the list of
// linked images is searched, so a released image is no longer found.
const DynamicLoader *DynamicLoader::FindImageOf(const void *p) {
    const uint8_t *at = static_cast<const uint8_t *>(p);
    for (const HashPointer *h = hashhead; h; h = h->next) {
        const DynamicLoader *loader = h->mpDynamicLoader;
        const uint8_t *start = static_cast<const uint8_t *>(loader->mpData);
        if (at >= start && at < start + loader->mDataLen)
            return loader;
    }
    return nullptr;
}

} // namespace QivGL4
