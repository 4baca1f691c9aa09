#pragma once
// Loading and running chunks in a fresh state with the machine's own
// loader: the `luasm run` command, the disc builder's check of every
// script and the tests' fixtures go through here.

#include "tools/lib/LuaAssembler.hpp"

#include <cstdint>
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
// Where message handlers' sources are kept below the data folder: each
// "<name>.luas" there is the function of the handler whose collection is
// <name> (in data/GLOBAL/GAMEPLAY.vaults).
constexpr const char *kHandlerScripts = "gameplay/scripts";

// An assembled handler: the chunk a handler's vault carries as its
// "bytecode" blob.
struct HandlerChunk {
    std::string name;     // the handler's collection name
    uint32_t key = 0;     // its key, the hash of the name
    Bytes image;          // the wrapped chunk, plain
    Bytes bytecode;       // the same as one LZ block, as stored
    Function function;    // the handler's function, as assembled
    WriteOptions options; // and the options it was written with
};

// The global a handler's chunk defines: "h_%08X" of its key.
std::string HandlerGlobal(uint32_t key);
// Wraps a handler's function in a main function that assigns it to the
// global HandlerGlobal(key) and returns nothing, then writes the chunk
// with `options`. False with a message for a function that cannot be
// wrapped (one with upvalues: the main function has none to give).
bool WrapHandler(const Function &handler, uint32_t key, const std::string &source,
                 const WriteOptions &options, Bytes &image, std::string &error);
// The chunk of the handler `name` that runs the function of `script`: each
// handler sharing a script defines its own global. False with a message
// when the chunk does not run.
bool ShareHandler(const HandlerChunk &script, const std::string &name, HandlerChunk &out, std::string &error);
// Assembles every "*.luas" file below `data` into `out` (same relative
// path, ".luac") and loads each with the machine's loader under its path.
// Those in <data>/kHandlerScripts are handlers: wrapped, loaded and run in
// a fresh state, which must then hold the handler's global function; each
// is also given back in `handlers` (when not null), sorted by name.
// The number of scripts, or -1 with a message naming the file.
int AssembleScripts(const std::string &data, const std::string &out, std::string &error,
                    std::vector<HandlerChunk> *handlers = nullptr);
// Loads the image and gives back its functions as the assembler's records.
bool Loaded(const Bytes &image, const char *name, Function &out, std::string &message);

} // namespace luasm
