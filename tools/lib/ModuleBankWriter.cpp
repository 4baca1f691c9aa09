/*
 * Compiles a module source into a MIPS object file and packs such an object into a bank. Build
 * reads the object's sections and symbols, finds the modules declared in .daru, and lays out a
 * resident part of header, module records, code, data and instance templates. It then appends the
 * optional sound bank and the tables of call fixups, relocations and module names, and fills in
 * the header last, when the offsets are known. Offsets count from the start of the bank, and
 * LayoutOf reads the main ones back.
 */
#include "tools/lib/ModuleBankWriter.hpp"

#include "ruri/source/library/cmn/ruri.hpp"
#include "tools/lib/ModuleFunctionNames.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace ModuleBank {

const char *const kCompiler = "mipsel-linux-gnu-gcc";
// Several flags keep the object within what Build accepts. Position-independent code, small data
// and jump tables would bring relocation types it refuses, and sibling calls would reach runtime
// functions by j where it demands jal.
const char *const kFlags = "-march=r5900 -mabi=32 -mno-abicalls -fno-pic -G0 -O2 -ffreestanding -nostdlib "
                           "-msoft-float -fno-optimize-sibling-calls -fno-jump-tables";

namespace {

// Reads past the end give 0 instead of failing. The bytes are copied as they lie, so the host has
// to be little-endian like the object file; memcpy also allows unaligned offsets.
uint32_t Get32(const std::vector<uint8_t> &v, size_t at) {
    uint32_t x = 0;
    if (at + 4 <= v.size())
        std::memcpy(&x, v.data() + at, 4);
    return x;
}
uint16_t Get16(const std::vector<uint8_t> &v, size_t at) {
    uint16_t x = 0;
    if (at + 2 <= v.size())
        std::memcpy(&x, v.data() + at, 2);
    return x;
}
// Without a bounds check: the caller must already have made room for the four bytes.
void Put32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    std::memcpy(v.data() + at, &x, 4);
}
void Push32(std::vector<uint8_t> &v, uint32_t x) {
    v.resize(v.size() + 4);
    Put32(v, v.size() - 4, x);
}
// Rounds up to a multiple of a, which must not be 0: Align(92, 16) is 107 / 16 * 16 = 96.
size_t Align(size_t n, size_t a) {
    return (n + a - 1) / a * a;
}

struct Section {
    std::string name;
    uint32_t type, flags, offset, size, link, info, align;
    // Stays -1 for a section the bank does not carry, which is how placedOf tells that an address
    // cannot be resolved.
    long placed = -1; // its offset in the resident part
};
struct Symbol {
    std::string name;
    uint32_t value, size;
    uint16_t shndx;
};

std::string Quote(const std::string &s) {
    return "\"" + s + "\"";
}

} // namespace

// The compiler's output goes to a log beside the object, is read into the error message and then
// removed. After a successful run it is dropped, warnings included.
bool Compile(const std::string &source, const std::string &object, std::string &error,
             const std::string &includeDir) {
    const std::string log = object + ".log";
    const std::string include = includeDir.empty() ? "" : " -I'" + includeDir + "'";
    const std::string command = std::string(kCompiler) + " " + kFlags + include + " -c '" + source +
                                "' -o '" + object + "' > '" + log + "' 2>&1";
    // The names come from our own data folder; a quote would break the command.
    if (source.find('\'') != std::string::npos || object.find('\'') != std::string::npos ||
        includeDir.find('\'') != std::string::npos) {
        error = Quote(source) + ": a file name with a quote";
        return false;
    }
    const int status = std::system(command.c_str());
    std::string text;
    if (FILE *f = std::fopen(log.c_str(), "r")) {
        char buf[512];
        size_t n;
        // Reading stops once 4000 bytes are passed, so a flood of messages is cut at eight blocks
        // of 512, 4096 bytes.
        while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0 && text.size() < 4000)
            text.append(buf, n);
        std::fclose(f);
    }
    std::remove(log.c_str());
    if (status != 0) {
        error = Quote(source) + " did not compile (" + kCompiler + "): " + text;
        return false;
    }
    return true;
}

// Every check that can fail comes before `bank` is first assigned, so after a false return it
// still holds what it held before.
bool Build(const std::vector<uint8_t> &elf, const std::string &name, const std::string &system,
           const std::vector<uint8_t> &sfxbank, std::vector<uint8_t> &bank, std::string &error) {
    auto fail = [&](const std::string &what) {
        error = Quote(name) + ": " + what;
        return false;
    };
    if (elf.size() < 52 ||
        std::memcmp(elf.data(),
                    "\x7F"
                    "ELF",
                    4) != 0 ||
        elf[4] != 1 || elf[5] != 1 || Get16(elf, 18) != 8)
        return fail("not a 32-bit little-endian MIPS object file");
    const uint32_t shoff = Get32(elf, 32);
    const uint16_t shentsize = Get16(elf, 46), shnum = Get16(elf, 48), shstrndx = Get16(elf, 50);
    // Dividing the remaining bytes by 40 avoids a product that could overflow. An object without
    // sections is refused too, since no string table index is below 0.
    if (shentsize != 40 || shoff > elf.size() || shnum > (elf.size() - shoff) / 40 || shstrndx >= shnum)
        return fail("its section table lies outside it");
    std::vector<Section> sections(shnum);
    for (int i = 0; i < shnum; ++i) {
        const size_t at = shoff + 40u * static_cast<size_t>(i);
        Section &s = sections[static_cast<size_t>(i)];
        s.type = Get32(elf, at + 4);
        s.flags = Get32(elf, at + 8);
        s.offset = Get32(elf, at + 16);
        s.size = Get32(elf, at + 20);
        s.link = Get32(elf, at + 24);
        s.info = Get32(elf, at + 28);
        // ELF allows 0 and 1 for "no alignment". Raising them to 4 keeps words aligned and keeps
        // Align from dividing by zero.
        s.align = std::max<uint32_t>(4, Get32(elf, at + 32));
        // Type 8 (NOBITS) has no bytes in the file, so its offset and size are not held against
        // the file's length.
        if (s.type != 8 && (s.offset > elf.size() || s.size > elf.size() - s.offset))
            return fail("a section lies outside it");
        if (s.align > 4096)
            return fail("a section asks for an alignment of " + std::to_string(s.align));
    }
    auto text = [&](const Section &strtab, uint32_t at) {
        std::string out;
        for (uint32_t i = at; i < strtab.size && elf[strtab.offset + i]; ++i)
            out.push_back(static_cast<char>(elf[strtab.offset + i]));
        return out;
    };
    // A second pass, because the section holding the names may come after the sections it names.
    for (Section &s : sections)
        s.name =
            text(sections[shstrndx], Get32(elf, shoff + 40u * static_cast<size_t>(&s - sections.data())));
    // The symbols of all symbol tables in section order, each table's empty first entry included;
    // the relocation loop counts on this order to find a symbol by number.
    std::vector<Symbol> symbols;
    for (const Section &s : sections)
        if (s.type == 2) {
            if (s.link >= shnum)
                return fail("its symbol table names no string table");
            for (uint32_t at = s.offset; at + 16 <= s.offset + s.size; at += 16)
                symbols.push_back(Symbol{text(sections[s.link], Get32(elf, at)), Get32(elf, at + 4),
                                         Get32(elf, at + 8), Get16(elf, at + 14)});
        }
    // Finds defined symbols only: index 0 is undefined, and indices from shnum up are reserved
    // ones such as absolute or common.
    auto find = [&](const std::string &n) -> const Symbol * {
        for (const Symbol &s : symbols)
            if (s.name == n && s.shndx != 0 && s.shndx < shnum)
                return &s;
        return nullptr;
    };
    // Modules: every NAME_info in .daru, in the order they lie.
    std::vector<std::pair<uint32_t, std::string>> modules;
    for (const Symbol &s : symbols)
        if (s.shndx < shnum && sections[s.shndx].name == ".daru" && s.name.size() > 5 &&
            s.name.compare(s.name.size() - 5, 5, "_info") == 0)
            modules.push_back({s.value, s.name.substr(0, s.name.size() - 5)});
    std::sort(modules.begin(), modules.end());
    if (modules.empty())
        return fail("it declares no module (NAME_info in section .daru)");
    struct Info {
        std::string name;
        // A copy of the 48 bytes: id at 0, the instance limit at 4, counts from 6 to 11, the
        // destroy offset at 12 and node offsets from 16.
        std::vector<uint8_t> raw; // DaruModuleInfo
        const Symbol *code, *tmpl;
    };
    std::vector<Info> infos;
    for (const auto &[value, mname] : modules) {
        const Symbol *info = find(mname + "_info");
        const Symbol *code = find(mname + "_update");
        const Symbol *tmpl = find(mname + "_template");
        if (!code || !tmpl)
            return fail("module " + Quote(mname) + " lacks " +
                        (code ? mname + "_template" : mname + "_update"));
        const Section &d = sections[info->shndx];
        if (info->size != 48 || info->value + 48 > d.size)
            return fail("module " + Quote(mname) + "'s info is not 48 bytes");
        Info in{mname,
                std::vector<uint8_t>(elf.begin() + d.offset + info->value,
                                     elf.begin() + d.offset + info->value + 48),
                code, tmpl};
        // The node offsets fill bytes 16 to 47 of the info, which is room for 8 words.
        if (in.raw[8] + in.raw[11] > 8)
            return fail("module " + Quote(mname) + " has more than 8 player and class-control nodes");
        infos.push_back(in);
    }
    // The resident part: header, module records, then the placed sections.
    std::vector<uint8_t> r(92, 0);
    std::memcpy(r.data(), "DARU", 4);
    r[4] = 1;
    r[8] = 2;
    std::vector<size_t> recordAt;
    for (const Info &in : infos) {
        recordAt.push_back(r.size());
        // A record is 60 bytes and one word per node. With 2 players and 1 class-control node it
        // takes 72, so a first record at 92 is followed by the next at 164.
        r.resize(r.size() + 60 + 4u * (in.raw[8] + in.raw[11]), 0);
    }
    for (Section &s : sections) {
        const bool skip = s.name == ".daru" || s.name == ".reginfo" || s.name == ".MIPS.abiflags";
        // Flag 2 marks sections that occupy memory at run time; debug data and symbol tables lack
        // it. .daru stays out because its content goes into the module records.
        if (!(s.flags & 2) || skip || (s.type != 1 && s.type != 8))
            continue;
        r.resize(Align(r.size(), s.align), 0);
        s.placed = static_cast<long>(r.size());
        if (s.type == 8)
            r.resize(r.size() + s.size, 0);
        else
            r.insert(r.end(), elf.begin() + s.offset, elf.begin() + s.offset + s.size);
    }
    std::vector<uint32_t> fixups, relocations;
    auto placedOf = [&](const Symbol &s) -> long {
        return s.shndx < shnum && sections[s.shndx].placed >= 0 ? sections[s.shndx].placed + s.value : -1;
    };
    for (const Section &rel : sections) {
        if (rel.type != 9 || rel.info >= shnum || rel.link >= shnum)
            continue;
        const Section &target = sections[rel.info];
        // Relocations of sections left out are passed over, those of .daru included, so a module's
        // info can hold offsets but no addresses.
        if (target.placed < 0)
            continue;
        size_t symtabFirst = 0; // the symbols are numbered within their table
        for (size_t i = 0; i < rel.link; ++i)
            if (sections[i].type == 2)
                symtabFirst += sections[i].size / 16;
        for (uint32_t at = rel.offset; at + 8 <= rel.offset + rel.size; at += 8) {
            const uint32_t off = Get32(elf, at), infoWord = Get32(elf, at + 4);
            // The low byte is the type and the rest the symbol's number: 0x00000504 is type 4
            // against symbol 5.
            const uint32_t type = infoWord & 0xFF;
            const size_t symIndex = symtabFirst + (infoWord >> 8);
            if (type == 0)
                continue;
            if (symIndex >= symbols.size() || off + 4 > target.size)
                return fail("a relocation lies outside its section");
            const Symbol &sym = symbols[symIndex];
            // Section symbols have no name of their own, so messages use the section's.
            const std::string symName =
                sym.name.empty() && sym.shndx < shnum ? sections[sym.shndx].name : sym.name;
            const size_t word = static_cast<size_t>(target.placed) + off;
            // Type 4 is the 26-bit jump target. The target must be undefined in the object and
            // listed in kRuntimeFunctions; its index there replaces the address in the jal, so the
            // third function gives 0x0C000002.
            if (type == 4) {
                const auto *begin = std::begin(kRuntimeFunctions), *end = std::end(kRuntimeFunctions);
                const auto *fn =
                    std::find_if(begin, end, [&](const char *n) { return sym.shndx == 0 && symName == n; });
                const uint32_t op = Get32(r, word) >> 26;
                if (fn == end)
                    return fail("a call of " + Quote(symName) +
                                ": a module calls only runtime node functions (make it static inline)");
                if (op != 3)
                    return fail("a jump to " + Quote(symName) +
                                ": runtime functions are reached by jal only");
                Put32(r, word, 0x0C000000u | static_cast<uint32_t>(fn - begin));
                fixups.push_back(static_cast<uint32_t>(word));
            } else if (type == 2) {
                const long base = placedOf(sym);
                if (base < 0)
                    return fail("a data word holds the address of " + Quote(symName) +
                                ", which is not in the bank");
                // The addend is kept in the word itself: a base of 0x200 and a word of 8 give
                // 0x208. The result is still an offset into the bank, so the word is listed among
                // the relocations.
                Put32(r, word, static_cast<uint32_t>(base) + Get32(r, word));
                relocations.push_back(static_cast<uint32_t>(word));
            } else {
                return fail("relocation type " + std::to_string(type) + " against " + Quote(symName) +
                            " cannot be carried by a bank (only calls and 32-bit data addresses)");
            }
        }
    }
    // Instance templates: the instance header, then the node area as the
    // template symbol holds it (its relocated words relocated again there).
    std::vector<uint32_t> pdata;
    for (const Info &in : infos) {
        const long t = placedOf(*in.tmpl);
        if (t < 0 || in.tmpl->size == 0 || in.tmpl->size % 4 != 0)
            return fail("module " + Quote(in.name) + "'s template is not a placed object of whole words");
        r.resize(Align(r.size(), 16), 0);
        // The instance starts at its 24-byte header, and the node area follows it.
        pdata.push_back(static_cast<uint32_t>(r.size()));
        r.resize(r.size() + 24, 0);
        const size_t copy = r.size();
        r.insert(r.end(), r.begin() + t, r.begin() + t + in.tmpl->size);
        // Taken as a copy because the loop appends to `relocations` while it goes through them. A
        // listed word 8 bytes into the template is listed again 8 bytes into its copy.
        const std::vector<uint32_t> source = relocations;
        for (uint32_t word : source)
            if (word >= static_cast<uint32_t>(t) && word < static_cast<uint32_t>(t) + in.tmpl->size)
                relocations.push_back(static_cast<uint32_t>(copy + (word - static_cast<uint32_t>(t))));
    }
    const size_t residentsize = Align(r.size(), 64);
    r.resize(residentsize, 0);
    for (size_t i = 0; i < infos.size(); ++i) {
        const Info &in = infos[i];
        // Records are kept as offsets, since r has grown and may have moved since they were laid
        // out.
        const size_t at = recordAt[i];
        int32_t id;
        std::memcpy(&id, in.raw.data(), 4);
        Put32(r, at, static_cast<uint32_t>(id));
        Put32(r, at + 8, static_cast<uint32_t>(-3));           // the class handle: unbound
        std::memcpy(r.data() + at + 30, in.raw.data() + 4, 2); // maxinstances
        r[at + 32] = in.raw[6];                                // numGlobals
        r[at + 34] = in.raw[7];                                // numFunctions
        r[at + 36] = in.raw[8];                                // numPlayers
        r[at + 37] = in.raw[9];
        r[at + 38] = in.raw[10];
        r[at + 39] = in.raw[11];
        const long code = placedOf(*in.code);
        if (code < 0)
            return fail("module " + Quote(in.name) + "'s routine is not in the bank");
        Put32(r, at + 40, static_cast<uint32_t>(code));
        Put32(r, at + 44, pdata[i]);
        Put32(r, at + 48, 24 + in.tmpl->size);
        int32_t destroy;
        std::memcpy(&destroy, in.raw.data() + 12, 4);
        // Offsets in the info count from the node area, while the record's count from the instance
        // header, so 24 is added here and to each node: 16 becomes 40.
        Put32(r, at + 52, static_cast<uint32_t>(24 + destroy));
        for (int k = 0; k < in.raw[8] + in.raw[11]; ++k) {
            int32_t node;
            std::memcpy(&node, in.raw.data() + 16 + 4 * k, 4);
            Put32(r, at + 60 + 4u * static_cast<size_t>(k), static_cast<uint32_t>(24 + node));
        }
    }
    // The resident part comes first, so its offsets hold unchanged as offsets in the bank.
    bank = r;
    uint32_t sfxoffset = 0, sfxsize = 0;
    // Without a sound bank both header fields stay 0. Otherwise the size recorded is the padded
    // one: 100 bytes count as 128.
    if (!sfxbank.empty()) {
        sfxoffset = static_cast<uint32_t>(bank.size());
        sfxsize = static_cast<uint32_t>(Align(sfxbank.size(), 64));
        bank.insert(bank.end(), sfxbank.begin(), sfxbank.end());
        bank.resize(sfxoffset + sfxsize, 0);
    }
    // Each table is a count word followed by its entries, and an empty table still has its count
    // of 0.
    const uint32_t funcfixupoffset = static_cast<uint32_t>(bank.size());
    Push32(bank, static_cast<uint32_t>(fixups.size()));
    for (uint32_t f : fixups)
        Push32(bank, f);
    const uint32_t relocoffset = static_cast<uint32_t>(bank.size());
    Push32(bank, static_cast<uint32_t>(relocations.size()));
    for (uint32_t w : relocations)
        Push32(bank, w);
    const uint32_t ifaceoffset = static_cast<uint32_t>(bank.size());
    Push32(bank, static_cast<uint32_t>(infos.size()));
    const size_t refs = bank.size();
    // All 12-byte references are reserved first, because the names appended after them vary in
    // length.
    bank.resize(refs + 12 * infos.size(), 0);
    for (size_t i = 0; i < infos.size(); ++i) {
        const uint32_t idAt = static_cast<uint32_t>(bank.size());
        const int16_t crcs[2] = {Ruri::NameCrc(system.c_str()), Ruri::NameCrc(infos[i].name.c_str())};
        bank.resize(bank.size() + 4);
        std::memcpy(bank.data() + idAt, crcs, 4);
        bank.insert(bank.end(), infos[i].name.begin(), infos[i].name.end());
        bank.push_back(0);
        // Padding keeps the next entry on a word boundary. A name of 4 letters takes 4 bytes of
        // checksums, 4 of text and the closing zero, 9 in all, padded to 12.
        bank.resize(Align(bank.size(), 4), 0);
        // Refers to the record's second word, not to its start.
        Put32(bank, refs + 12 * i, static_cast<uint32_t>(recordAt[i] + 4));
        Put32(bank, refs + 12 * i + 4, idAt);
        bank[refs + 12 * i + 8] = 1; // a class
    }
    Put32(bank, 20, static_cast<uint32_t>(bank.size()));
    Put32(bank, 24, static_cast<uint32_t>(residentsize));
    Put32(bank, 28, 92);
    Put32(bank, 32, sfxoffset);
    Put32(bank, 36, sfxsize);
    Put32(bank, 48, funcfixupoffset);
    Put32(bank, 52, relocoffset);
    Put32(bank, 56, ifaceoffset);
    // The number of modules as 16 bits, low byte first: 300 is stored as 0x2C, 0x01.
    bank[10] = static_cast<uint8_t>(infos.size());
    bank[11] = static_cast<uint8_t>(infos.size() >> 8);
    return true;
}

// Reads the header fields that Build writes at these same offsets, so the two must change
// together. A bank too short for a field gives 0 for it.
Layout LayoutOf(const std::vector<uint8_t> &bank) {
    return Layout{static_cast<int>(Get32(bank, 24)), static_cast<int>(Get32(bank, 32)),
                  static_cast<int>(Get32(bank, 48)), static_cast<int>(Get32(bank, 52)),
                  static_cast<int>(Get32(bank, 56)), static_cast<int>(Get32(bank, 20))};
}

} // namespace ModuleBank
