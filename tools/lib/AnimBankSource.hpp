#pragma once
// Builds an animation bank or skeleton image from one of our C sources:
// objects written as C initialisers, typed objects named by quoted
// assembler labels (__asm__("\"__AnimationBank:::name\"")), channel arrays
// generated into the source by the channel writer (each
// #include "NAME.chan.h" is made from NAME.chan beside the source). The
// source is compiled for the main processor by Debian's cross compiler; the
// object is the image, checked to hold data only and no relocation but
// R_MIPS_32.

#include <cstdint>
#include <string>
#include <vector>

namespace AnimBankSource {

extern const char *const kCompiler;
extern const char *const kFlags;

// The channel headers the source includes, made into `workDir`.
bool MakeChannelHeaders(const std::string &source, const std::string &workDir, std::string &error);
// Compiles `source` into the object file `object` (channel headers from `workDir`).
bool Compile(const std::string &source, const std::string &workDir, const std::string &object,
             std::string &error);
// The object holds no code and no uninitialised data, and every relocation
// is an R_MIPS_32; false naming the file and the symbol.
bool CheckObject(const std::vector<uint8_t> &object, const std::string &name, std::string &error);
// All three: the image of `source`, built in `workDir`.
bool Build(const std::string &source, const std::string &workDir, std::vector<uint8_t> &image,
           std::string &error);

} // namespace AnimBankSource
