// luasm: the chunk assembler.
//
//   luasm FILE -o OUT [--big] [--set OFFSET=BYTE]...   text form to a binary chunk
//   luasm dis FILE                                     disassembles text or a binary chunk
//   luasm run FILE [--name NAME]                       loads and calls it in a fresh state
//
// `run` prints the results one per line, or "status N: message"; its exit
// status is 0 on success and 1 otherwise.
#include "tools/lib/LuaAssembler.hpp"
#include "tools/lib/LuaRun.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Returns false only when the file cannot be opened; an empty file succeeds with no bytes, so
// callers must check for that before indexing. Binary mode keeps the bytes of a chunk unchanged on
// every platform.
bool ReadFile(const char *path, luasm::Bytes &out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Callers return this result directly, so a bad command line exits with 2, while a file, parse or
// run failure exits with 1.
int Usage() {
    std::fprintf(stderr, "usage: luasm FILE -o OUT [--big] [--set OFFSET=BYTE]...\n"
                         "       luasm dis FILE\n"
                         "       luasm run FILE [--name NAME]\n");
    return 2;
}

// Scanning starts at argv[1] because assembling has no subcommand word. Options and the input file
// may come in any order, and a second bare argument is an error.
int Assemble(int argc, char **argv) {
    const char *in = nullptr;
    const char *outPath = nullptr;
    bool big = false;
    std::map<int, uint8_t> sets;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            outPath = argv[++i];
        } else if (std::strcmp(argv[i], "--big") == 0) {
            big = true;
        } else if (std::strcmp(argv[i], "--set") == 0 && i + 1 < argc) {
            char *end = nullptr;
            // Base 0 accepts decimal, 0x hex and leading-0 octal. For "0x10=255" the first call
            // stops at '=' with at = 16, and the second reads 255 from just after it. Text left
            // over after either number leads to the usage message.
            long at = std::strtol(argv[++i], &end, 0);
            if (!end || *end != '=')
                return Usage();
            long v = std::strtol(end + 1, &end, 0);
            if (*end)
                return Usage();
            // Repeating an offset replaces the earlier byte, so the last --set wins.
            sets[static_cast<int>(at)] = static_cast<uint8_t>(v);
        } else if (!in) {
            in = argv[i];
        } else {
            return Usage();
        }
    }
    if (!in || !outPath)
        return Usage();
    luasm::Bytes text;
    if (!ReadFile(in, text)) {
        std::fprintf(stderr, "luasm: cannot read %s\n", in);
        return 1;
    }
    luasm::Function main;
    luasm::WriteOptions options;
    std::string error;
    luasm::Bytes image;
    if (!luasm::Parse(std::string(text.begin(), text.end()), main, options, error)) {
        std::fprintf(stderr, "luasm: %s: %s\n", in, error.c_str());
        return 1;
    }
    // These merges must follow Parse, which is handed the same options. --big can only switch
    // big-endian on, and a --set byte replaces any header entry already held for its offset.
    options.bigEndian = options.bigEndian || big;
    for (const auto &[at, v] : sets)
        options.header[at] = v;
    // The image is built in memory before the output is opened for truncation, so a parse or write
    // error leaves an existing output file as it was.
    if (!luasm::Write(main, options, image, error)) {
        std::fprintf(stderr, "luasm: %s: %s\n", in, error.c_str());
        return 1;
    }
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(image.data()), static_cast<std::streamsize>(image.size()));
    // A failed open is caught here too, since writing to a failed stream does nothing and leaves
    // it failed.
    if (!out) {
        std::fprintf(stderr, "luasm: cannot write %s\n", outPath);
        return 1;
    }
    return 0;
}

int Disassemble(const char *path) {
    luasm::Bytes file;
    if (!ReadFile(path, file)) {
        std::fprintf(stderr, "luasm: cannot read %s\n", path);
        return 1;
    }
    luasm::Function main;
    std::string error;
    // Byte 0x1B (ESC) starts a binary Lua chunk; anything else, an empty file included, is parsed
    // as text.
    if (!file.empty() && file[0] == 0x1B) {
        if (!luasm::Loaded(file, "=dis", main, error)) {
            std::fprintf(stderr, "luasm: %s: %s\n", path, error.c_str());
            return 1;
        }
    } else {
        // Parse needs somewhere to put options, but the listing does not use them.
        luasm::WriteOptions options;
        if (!luasm::Parse(std::string(file.begin(), file.end()), main, options, error)) {
            std::fprintf(stderr, "luasm: %s: %s\n", path, error.c_str());
            return 1;
        }
    }
    std::fputs(luasm::Disassemble(main).c_str(), stdout);
    return 0;
}

int Run(int argc, char **argv) {
    const char *path = nullptr;
    // In Lua a leading '=' makes messages show the rest of the chunk name as is.
    std::string name = "=luasm";
    for (int i = 2; i < argc; i++) {
        if (std::strcmp(argv[i], "--name") == 0 && i + 1 < argc)
            name = argv[++i];
        else if (!path)
            path = argv[i];
        else
            return Usage();
    }
    if (!path)
        return Usage();
    luasm::Bytes file, image;
    std::string error;
    if (!ReadFile(path, file)) {
        std::fprintf(stderr, "luasm: cannot read %s\n", path);
        return 1;
    }
    if (!luasm::ImageOf(file, image, error)) {
        std::fprintf(stderr, "luasm: %s: %s\n", path, error.c_str());
        return 1;
    }
    luasm::RunResult r = luasm::Run(image, name.c_str());
    // A failing script's status goes to stdout as the run's result; stderr is kept for files that
    // cannot be read or turned into an image.
    if (r.status != 0) {
        std::printf("status %d: %s\n", r.status, r.message.c_str());
        return 1;
    }
    for (const std::string &v : r.values)
        std::printf("%s\n", v.c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    // "dis" needs exactly one file. With any other count it falls through to Assemble, which takes
    // "dis" as an input file name.
    if (argc >= 3 && std::strcmp(argv[1], "dis") == 0 && argc == 3)
        return Disassemble(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "run") == 0)
        return Run(argc, argv);
    if (argc >= 2)
        return Assemble(argc, argv);
    return Usage();
}
