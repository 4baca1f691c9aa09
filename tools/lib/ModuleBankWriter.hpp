#pragma once
// Builds sound-module banks from our module sources: a C file compiled for
// the main processor by Debian's cross compiler, whose object file is laid
// out as the bank's resident part (header, module records, code, data and
// instance templates), an embedded effects sample bank, and the load-time
// tables: a fix-up for each call of a runtime node function, a relocation
// for each data word that holds an address, and an interface reference that
// binds each module to its class in the registry.

#include <cstdint>
#include <string>
#include <vector>

namespace ModuleBank {

// The compiler and the flags every module is built with.
extern const char *const kCompiler;
extern const char *const kFlags;

// Compiles `source` into the object file `object`, with `includeDir` (when
// given) searched for headers; false with the compiler's complaint.
bool Compile(const std::string &source, const std::string &object, std::string &error,
             const std::string &includeDir = {});

// Lays out a bank from the bytes of a compiled object file (named `name` in
// messages). Each module NAME of it has NAME_info, NAME_update and
// NAME_template; its class is NAME in the system `system`. A relocation
// the bank cannot carry (HI16/LO16, a jump to a runtime function, a call
// of any other function) is refused, naming the file and the symbol.
bool Build(const std::vector<uint8_t> &object, const std::string &name, const std::string &system,
           const std::vector<uint8_t> &sfxbank, std::vector<uint8_t> &bank, std::string &error);

// Offsets of a built bank's parts, for tests that damage one.
struct Layout {
    int residentsize, sfxbankoffset, funcfixupoffset, staticdatafixupoffset, interfaceOffset, totalsize;
};
Layout LayoutOf(const std::vector<uint8_t> &bank);

} // namespace ModuleBank
