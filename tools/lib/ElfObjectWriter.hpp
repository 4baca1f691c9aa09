#pragma once
// Writes 32-bit little-endian MIPS relocatable objects of the shape the
// bank compiler gives: a null section, .data, .rel.data, .symtab, .strtab
// and .shstrtab. A pointer in .data is one R_MIPS_32 relocation with its
// addend in place; a typed object is a global symbol named
// "__" type ":::" name. Tests build bank images with it; they may also add
// relocations of other types and raw symbols to reach every case of the
// loader.

#include <cstdint>
#include <string>
#include <vector>

namespace ElfObject {

// Section numbers of a written object.
constexpr uint16_t kDataSection = 1;
constexpr uint16_t kRelSection = 2;
constexpr uint16_t kSymtabSection = 3;
constexpr uint16_t kStrtabSection = 4;
constexpr uint16_t kShstrtabSection = 5;
// The section symbol of .data.
constexpr int kDataSymbol = 1;

constexpr uint8_t R_MIPS_32 = 2;
constexpr uint8_t R_MIPS_26 = 4;
constexpr uint8_t R_MIPS_HI16 = 5;
constexpr uint8_t R_MIPS_LO16 = 6;

// st_info values.
constexpr uint8_t kGlobalObject = 0x11;
constexpr uint8_t kGlobalNoType = 0x10;

class Writer {
public:
    Writer();

    // .data, built front to back; offsets are from its start.
    uint32_t Size() const { return static_cast<uint32_t>(mData.size()); }
    void Align(uint32_t alignment);
    uint32_t PutBytes(const void *bytes, size_t size);
    uint32_t Put8(uint8_t v) { return PutBytes(&v, 1); }
    uint32_t Put16(uint16_t v) { return PutBytes(&v, 2); }
    uint32_t Put32(uint32_t v) { return PutBytes(&v, 4); }
    uint32_t PutFloat(float v) { return PutBytes(&v, 4); }
    uint32_t PutText(const std::string &text); // with its zero byte
    void Set32(uint32_t at, uint32_t v);
    void Set16(uint32_t at, uint16_t v);
    uint32_t Get32(uint32_t at) const;
    std::vector<uint8_t> &Data() { return mData; }

    // A pointer word at `at` to `target` in .data (0: null, no relocation).
    void Pointer(uint32_t at, uint32_t target);
    // Appends a pointer word; returns where it is.
    uint32_t PutPointer(uint32_t target);
    uint32_t PutNull() { return Put32(0); }
    // A pointer word at `at` to a symbol of another image.
    void Import(uint32_t at, const std::string &name, uint32_t addend = 0);

    // A global symbol in .data; the typed form names an object of a type.
    int Define(const std::string &name, uint32_t offset, uint32_t size = 0);
    int DefineObject(const std::string &type, const std::string &name, uint32_t offset, uint32_t size = 0);
    // Any symbol; returns its index.
    int AddSymbol(const std::string &name, uint32_t value, uint32_t size, uint8_t info, uint16_t shndx,
                  uint8_t other = 0);
    // Any relocation of .data.
    void Relocate(uint32_t at, uint8_t type, int symbol);
    int FindSymbol(const std::string &name) const;

    std::vector<uint8_t> Build() const;

    // Byte offset of .data in the built object (its sections follow the header).
    static constexpr uint32_t kDataOffset = 64;

private:
    struct Symbol {
        std::string name;
        uint32_t value, size;
        uint8_t info, other;
        uint16_t shndx;
    };
    struct Rel {
        uint32_t offset, info;
    };
    std::vector<uint8_t> mData;
    std::vector<Symbol> mSymbols;
    std::vector<Rel> mRels;
};

} // namespace ElfObject
