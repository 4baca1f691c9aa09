// Builds a sound-module bank from one of our module sources.
//
//   modbank SOURCE.c --system NAME [--sfxbank BANK] --out FILE
//
// SOURCE.c is compiled for the main processor (mipsel-linux-gnu-gcc) and
// laid out as a bank whose modules are the classes of system NAME; BANK (a
// sample bank file) is embedded as its effects bank.

#include "snd/source/library/cmn/sndi.hpp"
#include "tools/lib/ModuleBankWriter.hpp"
#include "tools/sndgen/SoundModuleTable.hpp"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<uint8_t> ReadFile(const std::string &path, bool *ok) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    *ok = static_cast<bool>(in) || in.eof();
    return bytes;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2 || !std::strcmp(argv[1], "--help")) {
        std::printf("usage: modbank SOURCE.c --system NAME [--sfxbank BANK] --out FILE\n");
        return argc < 2 ? 1 : 0;
    }
    std::string source = argv[1], system, sfx, out;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--system")
            system = argv[i + 1];
        else if (a == "--sfxbank")
            sfx = argv[i + 1];
        else if (a == "--out")
            out = argv[i + 1];
        else {
            std::fprintf(stderr, "modbank: unknown argument %s\n", a.c_str());
            return 1;
        }
    }
    if (system.empty() || out.empty()) {
        std::fprintf(stderr, "modbank: --system and --out are needed\n");
        return 1;
    }
    std::vector<uint8_t> bank;
    if (!sfx.empty()) {
        bool ok = false;
        bank = ReadFile(sfx, &ok);
        char problem[200];
        if (!ok || bank.empty() ||
            SNDBANKI_check(reinterpret_cast<const BANKVER5 *>(bank.data()), static_cast<int>(bank.size()),
                           problem, sizeof(problem)) < 0) {
            std::fprintf(stderr, "modbank: \"%s\" is no sample bank\n", sfx.c_str());
            return 1;
        }
    }
    const std::string object = out + ".o." + std::to_string(getpid());
    std::string error;
    // The modules' header of the member data the game sends
    // (SoundModuleClasses.h), from the game's class table, beside the object.
    const std::string headers = object + ".h";
    std::vector<SoundModuleTable::Class> classes;
    if (mkdir(headers.c_str(), 0755) != 0 || !SoundModuleTable::Read(TW_SOUND_MODULE_TABLE, classes, error) ||
        !SoundModuleTable::WriteIfChanged(headers + "/SoundModuleClasses.h",
                                          SoundModuleTable::CHeader(classes))) {
        std::fprintf(stderr, "modbank: %s\n",
                     error.empty() ? "the modules' header cannot be written" : error.c_str());
        std::remove((headers + "/SoundModuleClasses.h").c_str());
        rmdir(headers.c_str());
        return 1;
    }
    std::vector<uint8_t> built;
    bool ok = ModuleBank::Compile(source, object, error, headers);
    std::remove((headers + "/SoundModuleClasses.h").c_str());
    rmdir(headers.c_str());
    if (ok) {
        bool read = false;
        const std::vector<uint8_t> elf = ReadFile(object, &read);
        ok = read && ModuleBank::Build(elf, source, system, bank, built, error);
    }
    std::remove(object.c_str());
    if (!ok) {
        std::fprintf(stderr, "modbank: %s\n", error.c_str());
        return 1;
    }
    std::ofstream o(out, std::ios::binary);
    o.write(reinterpret_cast<const char *>(built.data()), static_cast<std::streamsize>(built.size()));
    if (!o) {
        std::fprintf(stderr, "modbank: \"%s\" cannot be written\n", out.c_str());
        return 1;
    }
    std::printf("modbank: %s: %zu bytes\n", out.c_str(), built.size());
    return 0;
}
