/*
 * Collects .data bytes, symbols and relocations in three separate lists and lays them out as one
 * object file only in Build. Callers append to .data, get back an offset, and pass that offset on
 * to patch words, define symbols or add relocations. A symbol's index is its position in the list,
 * so symbols are only appended and an index stays good once given out. Build works on a copy of
 * the data and changes no member, so it can run again after more has been added.
 */
#include "tools/lib/ElfObjectWriter.hpp"

#include <cstring>

namespace ElfObject {

namespace {

void Append(std::vector<uint8_t> &v, const void *p, size_t n) {
    const uint8_t *b = static_cast<const uint8_t *>(p);
    v.insert(v.end(), b, b + n);
}
void Append32(std::vector<uint8_t> &v, uint32_t x) {
    Append(v, &x, 4);
}
void Append16(std::vector<uint8_t> &v, uint16_t x) {
    Append(v, &x, 2);
}
void Pad(std::vector<uint8_t> &v, size_t alignment) {
    while (v.size() % alignment)
        v.push_back(0);
}

} // namespace

Writer::Writer() {
    // ELF wants a null symbol at index 0. The section symbol has to land at index 1, because
    // kDataSymbol names it there in every relocation that Pointer makes.
    mSymbols.push_back({"", 0, 0, 0, 0, 0});
    mSymbols.push_back({"", 0, 0, 0x03, 0, kDataSection}); // .data's section symbol (local)
}

void Writer::Align(uint32_t alignment) {
    while (mData.size() % alignment)
        mData.push_back(0);
}

uint32_t Writer::PutBytes(const void *bytes, size_t size) {
    const uint32_t at = Size();
    Append(mData, bytes, size);
    return at;
}

uint32_t Writer::PutText(const std::string &text) {
    // The extra byte is the terminating zero that c_str() supplies.
    return PutBytes(text.c_str(), text.size() + 1);
}

void Writer::Set32(uint32_t at, uint32_t v) {
    // The four bytes must already be in .data, since nothing here grows it; memcpy lets the offset
    // be unaligned.
    std::memcpy(mData.data() + at, &v, 4);
}

void Writer::Set16(uint32_t at, uint16_t v) {
    std::memcpy(mData.data() + at, &v, 2);
}

uint32_t Writer::Get32(uint32_t at) const {
    uint32_t v;
    std::memcpy(&v, mData.data() + at, 4);
    return v;
}

void Writer::Pointer(uint32_t at, uint32_t target) {
    // A REL entry has no addend field, so the target offset goes into the word itself and
    // R_MIPS_32 adds the address of .data to it. A target of 0x40 stores 0x40.
    Set32(at, target);
    Relocate(at, R_MIPS_32, kDataSymbol);
}

uint32_t Writer::PutPointer(uint32_t target) {
    const uint32_t at = Put32(0);
    Pointer(at, target);
    return at;
}

void Writer::Import(uint32_t at, const std::string &name, uint32_t addend) {
    // A symbol already listed under this name is used again, so repeated imports share one entry.
    // A new one gets section 0, which marks it undefined in ELF.
    int symbol = FindSymbol(name);
    if (symbol < 0)
        symbol = AddSymbol(name, 0, 0, kGlobalObject, 0);
    Set32(at, addend);
    Relocate(at, R_MIPS_32, symbol);
}

int Writer::Define(const std::string &name, uint32_t offset, uint32_t size) {
    return AddSymbol(name, offset, size, kGlobalObject, kDataSection);
}

int Writer::DefineObject(const std::string &type, const std::string &name, uint32_t offset, uint32_t size) {
    return Define("__" + type + ":::" + name, offset, size);
}

int Writer::AddSymbol(const std::string &name, uint32_t value, uint32_t size, uint8_t info, uint16_t shndx,
                      uint8_t other) {
    mSymbols.push_back({name, value, size, info, other, shndx});
    return static_cast<int>(mSymbols.size()) - 1;
}

void Writer::Relocate(uint32_t at, uint8_t type, int symbol) {
    // The symbol index sits above the low byte, which holds the type: symbol 5 with R_MIPS_32
    // gives 0x502.
    mRels.push_back({at, (static_cast<uint32_t>(symbol) << 8) | type});
}

int Writer::FindSymbol(const std::string &name) const {
    // Starts past the constructor's two unnamed symbols, so an empty name does not match them; the
    // first match wins.
    for (size_t i = 2; i < mSymbols.size(); ++i)
        if (mSymbols[i].name == name)
            return static_cast<int>(i);
    return -1;
}

std::vector<uint8_t> Writer::Build() const {
    // Room for the header is kept as zeros and filled in last, once the section table's offset is
    // known. The 52 header bytes round up to 64, a multiple of .data's alignment.
    std::vector<uint8_t> out(kDataOffset, 0);
    const uint32_t dataOffset = static_cast<uint32_t>(out.size());
    // As the assembler does, .data is padded to its 16-byte alignment.
    std::vector<uint8_t> data = mData;
    Pad(data, 16);
    Append(out, data.data(), data.size());
    const uint32_t relOffset = static_cast<uint32_t>(out.size());
    for (const Rel &r : mRels) {
        Append32(out, r.offset);
        Append32(out, r.info);
    }
    // String table: every symbol name once, in symbol order.
    std::vector<uint8_t> strtab(1, 0);
    // Offset 0 of the string table is the empty name, which unnamed symbols share. Names "ab" and
    // "c" would then get offsets 1 and 4.
    std::vector<uint32_t> nameAt;
    for (const Symbol &s : mSymbols) {
        if (s.name.empty()) {
            nameAt.push_back(0);
            continue;
        }
        nameAt.push_back(static_cast<uint32_t>(strtab.size()));
        Append(strtab, s.name.c_str(), s.name.size() + 1);
    }
    // No padding is needed: .data ends on 16 bytes and each relocation takes 8, so the symbols
    // start on a word.
    const uint32_t symOffset = static_cast<uint32_t>(out.size());
    for (size_t i = 0; i < mSymbols.size(); ++i) {
        const Symbol &s = mSymbols[i];
        Append32(out, nameAt[i]);
        Append32(out, s.value);
        Append32(out, s.size);
        out.push_back(s.info);
        out.push_back(s.other);
        Append16(out, s.shndx);
    }
    const uint32_t strOffset = static_cast<uint32_t>(out.size());
    Append(out, strtab.data(), strtab.size());
    // The first argument of each section() call below is an offset into this text (.data at 1,
    // .rel.data at 7, .symtab at 17), so a changed name moves the ones after it.
    const char shstr[] = "\0.data\0.rel.data\0.symtab\0.strtab\0.shstrtab";
    const uint32_t shstrOffset = static_cast<uint32_t>(out.size());
    Append(out, shstr, sizeof(shstr));
    Pad(out, 4);
    const uint32_t shoff = static_cast<uint32_t>(out.size());
    auto section = [&](uint32_t name, uint32_t type, uint32_t flags, uint32_t offset, uint32_t size,
                       uint32_t link, uint32_t info, uint32_t align, uint32_t entsize) {
        for (uint32_t v : {name, type, flags, 0u, offset, size, link, info, align, entsize})
            Append32(out, v);
    };
    section(0, 0, 0, 0, 0, 0, 0, 0, 0);
    section(1, 1, 3, dataOffset, static_cast<uint32_t>(data.size()), 0, 0, 16, 0);
    // For relocations, link is the symbol table they index and info is the section they patch.
    section(7, 9, 0x40, relOffset, static_cast<uint32_t>(mRels.size() * 8), kSymtabSection, kDataSection, 4,
            8);
    // Link names the string table; info is 2, the index that follows the constructor's two local
    // symbols.
    section(17, 2, 0, symOffset, static_cast<uint32_t>(mSymbols.size() * 16), kStrtabSection, 2, 4, 16);
    section(25, 3, 0, strOffset, static_cast<uint32_t>(strtab.size()), 0, 0, 1, 0);
    section(33, 3, 0, shstrOffset, sizeof(shstr), 0, 0, 1, 0);
    // The header: class 32-bit, little-endian, a relocatable MIPS object.
    const uint8_t ident[16] = {0x7F, 'E', 'L', 'F', 1, 1, 1};
    std::memcpy(out.data(), ident, 16);
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(out.data() + at, &v, 2); };
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
    // Fields not set here, such as the entry point, program headers and flags, stay zero from the
    // reserved block.
    put16(16, 1);
    put16(18, 8);
    put32(20, 1);
    put32(32, shoff);
    put16(40, 52);
    put16(46, 40);
    put16(48, 6);
    put16(50, kShstrtabSection);
    return out;
}

} // namespace ElfObject
