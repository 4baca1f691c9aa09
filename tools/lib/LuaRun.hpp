#pragma once
// Loading and running chunks in a fresh state with the machine's own
// loader: the `luasm run` command, the disc builder's check of every
// script and the tests' fixtures go through here.

#include "tools/lib/LuaAssembler.hpp"

#include <string>
#include <vector>

struct lua_State;

namespace luasm {

struct RunResult {
    int status = 0;                  // of the load, else of the call
    std::vector<std::string> values; // the results, one text each
    std::string message;             // the error message when status is not 0
};

// A chunk image from a file's bytes: text is assembled, a binary image
// (first byte 0x1B) is taken as it is. False with a message otherwise.
bool ImageOf(const Bytes &file, Bytes &image, std::string &error);
// Loads the image under `name`; the status and, on failure, the message.
int Load(const Bytes &image, const char *name, std::string &message);
// Loads and calls the image with no arguments.
RunResult Run(const Bytes &image, const char *name);
// The text of a value as `luasm run` prints it.
std::string ValueText(lua_State *L, int idx);
// Assembles every "*.luas" file below `data` into `out` (same relative
// path, ".luac") and loads each with the machine's loader under its path.
// The number of scripts, or -1 with a message naming the file.
int AssembleScripts(const std::string &data, const std::string &out, std::string &error);
// Loads the image and gives back its functions as the assembler's records.
bool Loaded(const Bytes &image, const char *name, Function &out, std::string &message);

} // namespace luasm
