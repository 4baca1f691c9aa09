#pragma once
// The 32-bit little-endian ELF records of a relocatable bank image. The
// loader rewrites three section-header words in place; what it writes there
// is the arena offset of the named bytes, read through bPtr32.

#include <cstdint>

#include "Nokra/bPtr32.hpp"

namespace QivGL4Tool {

struct ELFHeader {
    uint8_t e_ident[16];
    uint16_t e_type;
    uint16_t e_machine;
    uint32_t e_version;
    uint32_t e_entry;
    uint32_t e_phoff;
    uint32_t e_shoff;
    uint32_t e_flags;
    uint16_t e_ehsize;
    uint16_t e_phentsize;
    uint16_t e_phnum;
    uint16_t e_shentsize;
    uint16_t e_shnum;
    uint16_t e_shstrndx;
};
static_assert(sizeof(ELFHeader) == 52);

struct ELFSectionHeader {
    uint32_t sh_name;
    uint32_t sh_type;
    uint32_t sh_flags;
    uint32_t sh_addr;
    union {
        uint32_t sh_offset;
        bPtr32<uint8_t> sh_voffset; // the section's bytes
    };
    uint32_t sh_size;
    union {
        uint32_t sh_link;
        bPtr32<uint8_t> sh_vlink; // the linked section's bytes
    };
    union {
        uint32_t sh_info;
        bPtr32<uint8_t> sh_vinfo; // the bytes a relocation section patches
    };
    uint32_t sh_addralign;
    uint32_t sh_entsize;
};
static_assert(sizeof(ELFSectionHeader) == 40);

struct ELF32_Sym {
    uint32_t st_name;
    uint32_t st_value;
    uint32_t st_size;
    uint8_t st_info;
    uint8_t st_other;
    uint16_t st_shndx;
};
static_assert(sizeof(ELF32_Sym) == 16);

struct ELF32_Rel {
    uint32_t r_offset;
    uint32_t r_info;
};
static_assert(sizeof(ELF32_Rel) == 8);

enum {
    SHT_SYMTAB = 2,
    SHT_STRTAB = 3,
    SHT_NOBITS = 8,
    SHT_REL = 9,
};

enum {
    R_MIPS_32 = 2,
    R_MIPS_26 = 4,
    R_MIPS_HI16 = 5,
    R_MIPS_LO16 = 6,
};

} // namespace QivGL4Tool
