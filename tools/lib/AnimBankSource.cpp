/*
 * Turns a C source into a checked ELF object image held in memory. Build runs the steps in a fixed
 * order: channel headers first, because the source includes them, then the cross compiler, then
 * reading the object back and checking it. The steps share nothing but files in the work folder
 * and the error string, and the first one to fail fills that string and ends the build.
 */
#include "tools/lib/AnimBankSource.hpp"

#include "tools/lib/AnimChannelWriter.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace AnimBankSource {

const char *const kCompiler = "mipsel-linux-gnu-gcc";
// Data only: no common or zero-filled sections, and objects laid out in the
// order the source defines them.
const char *const kFlags = "-mabi=32 -mno-abicalls -fno-pic -G0 -fno-common -fno-zero-initialized-in-bss "
                           "-fno-toplevel-reorder -O2 -ffreestanding -nostdlib";

namespace {

std::string Quote(const std::string &s) {
    return "\"" + s + "\"";
}

// Reading must stop at the end of the file to count as success, so a read error midway returns
// false. An empty file succeeds with no lines.
bool ReadLines(const fs::path &path, std::vector<std::string> &lines) {
    std::ifstream in(path);
    if (!in)
        return false;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return in.eof();
}

bool ReadBytes(const std::string &path, std::vector<uint8_t> &out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// A read past the end yields 0 instead of touching memory outside the buffer, so CheckObject can
// follow offsets taken from the file itself. Bytes are taken in the host's order.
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

} // namespace

bool MakeChannelHeaders(const std::string &source, const std::string &workDir, std::string &error) {
    std::vector<std::string> lines;
    if (!ReadLines(source, lines)) {
        error = Quote(source) + " cannot be read";
        return false;
    }
    const fs::path folder = fs::path(source).parent_path();
    for (const std::string &line : lines) {
        const size_t include = line.find("#include \"");
        const size_t suffix = line.find(".chan.h\"");
        if (include == std::string::npos || suffix == std::string::npos || suffix < include)
            continue;
        // The opening text is 10 characters long. For #include "walk.chan.h" the suffix is found
        // at 14, so the stem is the 4 characters from 10, "walk".
        const std::string stem = line.substr(include + 10, suffix - include - 10);
        // The stem becomes a file name in both the source's folder and the work folder, so it must
        // not lead out of either.
        if (stem.find('/') != std::string::npos || stem.find("..") != std::string::npos) {
            error = Quote(source) + ": channel file \"" + stem + "\" is not beside it";
            return false;
        }
        std::vector<std::string> description;
        const fs::path chan = folder / (stem + ".chan");
        std::vector<AnimChannel::Channel> channels;
        std::string fault;
        // The fault stays empty when the file itself could not be read, and that is how the
        // message below tells the two failures apart.
        if (!ReadLines(chan, description) || !AnimChannel::ReadDescription(description, channels, fault)) {
            error = Quote(chan.string()) + ": " + (fault.empty() ? "cannot be read" : fault);
            return false;
        }
        std::ofstream out(fs::path(workDir) / (stem + ".chan.h"));
        out << "/* Made from " << stem << ".chan by the channel writer. */\n";
        for (const AnimChannel::Channel &c : channels)
            out << AnimChannel::WriteC(c);
        if (!out) {
            error = Quote(workDir) + ": the channel header of " + stem + " cannot be written";
            return false;
        }
    }
    return true;
}

bool Compile(const std::string &source, const std::string &workDir, const std::string &object,
             std::string &error) {
    // The names come from our own data folder; a quote would break the command.
    for (const std::string *s : {&source, &workDir, &object})
        if (s->find('\'') != std::string::npos) {
            error = Quote(*s) + ": a file name with a quote";
            return false;
        }
    const std::string log = object + ".log";
    const std::string command = std::string(kCompiler) + " " + kFlags + " -I'" + workDir + "' -c '" + source +
                                "' -o '" + object + "' > '" + log + "' 2>&1";
    // The compiler's output goes to a log beside the object, because system() hands back only a
    // status. The log is read and removed whether or not the compile worked.
    const int status = std::system(command.c_str());
    std::string text;
    if (FILE *f = std::fopen(log.c_str(), "r")) {
        char buf[512];
        size_t n;
        // Reading stops once 4000 characters are held; in chunks of 512 that keeps at most 4096 in
        // the message.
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

bool CheckObject(const std::vector<uint8_t> &elf, const std::string &name, std::string &error) {
    auto fail = [&](const std::string &what) {
        error = Quote(name) + ": " + what;
        return false;
    };
    // An ELF32 header takes 52 bytes. Class 1 is 32-bit, data encoding 1 is little-endian and
    // machine 8 is MIPS.
    if (elf.size() < 52 ||
        std::memcmp(elf.data(),
                    "\x7F"
                    "ELF",
                    4) != 0 ||
        elf[4] != 1 || elf[5] != 1 || Get16(elf, 18) != 8)
        return fail("not a 32-bit little-endian MIPS object file");
    const uint32_t shoff = Get32(elf, 32);
    const uint16_t shnum = Get16(elf, 48), shstrndx = Get16(elf, 50);
    // A section header takes 40 bytes. Dividing the space left, instead of multiplying the count,
    // keeps the test free of overflow.
    if (shoff > elf.size() || shnum > (elf.size() - shoff) / 40 || shstrndx >= shnum)
        return fail("its section table lies outside it");
    // Words of a section header used here: 0 name, 1 type, 2 flags, 4 file offset, 5 size, 6 link.
    auto section = [&](unsigned int i, unsigned int word) { return Get32(elf, shoff + 40u * i + 4u * word); };
    // Reads a zero-terminated name from a string table, stopping at the end of the table or of the
    // file if no zero comes first.
    auto text = [&](unsigned int table, uint32_t at) {
        std::string out;
        const uint32_t offset = section(table, 4), size = section(table, 5);
        for (uint32_t i = at; i < size && offset + i < elf.size() && elf[offset + i]; ++i)
            out.push_back(static_cast<char>(elf[offset + i]));
        return out;
    };
    for (unsigned int i = 0; i < shnum; ++i) {
        const std::string sectionName = text(shstrndx, section(i, 0));
        const uint32_t type = section(i, 1), flags = section(i, 2), size = section(i, 5);
        // Flag 4 marks executable sections. An empty one passes, since compilers emit .text even
        // for a source with data only.
        if (size > 0 && (flags & 4) != 0)
            return fail("it holds code (section " + sectionName + ", " + std::to_string(size) + " bytes)");
        if (size > 0 && type == 8)
            return fail("it holds uninitialised data (section " + sectionName + ")");
        if (type == 4)
            return fail("it holds relocations with addends (section " + sectionName + ")");
        if (type != 9)
            continue;
        const uint32_t offset = section(i, 4), symtab = section(i, 6);
        if (symtab >= shnum)
            return fail("relocation section " + sectionName + " names no symbol table");
        const uint32_t symbols = section(symtab, 4), strings = section(symtab, 6);
        // Each entry is 8 bytes, a place and an info word with the type in the low byte and the
        // symbol index above it: 0x305 is type 5 against symbol 3. Type 2 is R_MIPS_32.
        for (uint32_t r = 0; r + 8 <= size; r += 8) {
            const uint32_t info = Get32(elf, offset + r + 4);
            if ((info & 0xFF) == 2)
                continue;
            const uint32_t index = info >> 8;
            // Symbols take 16 bytes, with the name first and the section index at byte 14. Section
            // symbols usually have no name, so the message falls back to the name of their
            // section.
            std::string symbol = strings < shnum ? text(strings, Get32(elf, symbols + 16 * index)) : "";
            if (symbol.empty() && Get16(elf, symbols + 16 * index + 14) < shnum)
                symbol = text(shstrndx, section(Get16(elf, symbols + 16 * index + 14), 0));
            return fail("relocation of type " + std::to_string(info & 0xFF) + " against \"" + symbol +
                        "\": a bank carries only R_MIPS_32");
        }
    }
    return true;
}

bool Build(const std::string &source, const std::string &workDir, std::vector<uint8_t> &image,
           std::string &error) {
    std::error_code ec;
    // The error code is not looked at here; a folder that could not be made shows up as a failure
    // in a later step.
    fs::create_directories(workDir, ec);
    if (!MakeChannelHeaders(source, workDir, error))
        return false;
    // The process id in the name keeps two builds that share a work folder from overwriting each
    // other's object.
    const std::string object =
        (fs::path(workDir) / (fs::path(source).stem().string() + ".o." + std::to_string(getpid()))).string();
    if (!Compile(source, workDir, object, error))
        return false;
    const bool read = ReadBytes(object, image);
    // Removed before the read result is tested, so neither outcome leaves the object behind.
    std::remove(object.c_str());
    if (!read) {
        error = Quote(object) + " cannot be read";
        return false;
    }
    return CheckObject(image, source, error);
}

} // namespace AnimBankSource
