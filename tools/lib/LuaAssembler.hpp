#pragma once
// luasm: the chunk assembler through which the project makes every script
// chunk it needs, for tests and for the sample disc. Functions are built in
// code or read from a small text form; the writer produces the machine's
// binary chunk in either byte order, any header byte overridable. It
// rejects nothing, so that the loader's and the verifier's refusals can be
// tested; the disassembler makes what was written readable.

#include "Lua/source/lopcodes.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace luasm {

using Bytes = std::vector<uint8_t>;

struct Constant {
    uint8_t type = 0; // 0 nil, 3 number, 4 string; others are written as they are
    float number = 0;
    std::optional<std::string> text; // absent: length 0
};

struct Local {
    std::optional<std::string> name;
    int32_t startpc = 0;
    int32_t endpc = 0;
};

// Counts written in place of the real ones (the elements stay as they are).
struct CountOverrides {
    std::optional<int32_t> lines, locals, upvalues, constants, inner, code;
};

class Function {
public:
    std::optional<std::string> source;
    int32_t lineDefined = 0;
    uint8_t nups = 0;
    uint8_t numparams = 0;
    uint8_t isVararg = 0;
    int maxStack = -1; // below 0: at least 2, and above every A operand
    std::vector<int32_t> lines;
    std::vector<Local> locals;
    std::vector<std::optional<std::string>> upvalueNames;
    std::vector<Constant> constants;
    std::vector<Function> inner;
    std::vector<uint32_t> code;
    bool appendReturn = true; // RETURN 0 1 after the code
    CountOverrides counts;

    // Constants, indexed as added.
    int K(float n);
    int K(const std::string &s);
    int KNil();
    static int RK(int k) { return MAXSTACK + k; }

    // Instructions; the line goes into the line table once At has been used.
    Function &ABC(OpCode op, int a, int b, int c);
    Function &ABx(OpCode op, int a, int bx);
    Function &AsBx(OpCode op, int a, int sbx);
    // An sBx operand resolved from a label: target - (own index + 1).
    Function &Jump(OpCode op, int a, const std::string &label);
    Function &Label(const std::string &name);
    Function &Raw(uint32_t word);
    // Following instructions carry this line.
    Function &At(int line);

    int MaxStack() const;
    // The code with labels resolved and the return appended; false with a
    // message for an unknown label.
    bool Finish(std::vector<uint32_t> &out, std::vector<int32_t> &outLines, std::string &error) const;

private:
    struct Fixup {
        size_t index;
        std::string label;
    };
    void Emit(uint32_t word);
    std::vector<Fixup> mFixups;
    std::map<std::string, size_t> mLabels;
    bool mTrackLines = false;
    int mLine = 0;
};

struct WriteOptions {
    bool bigEndian = false;
    std::map<int, uint8_t> header; // offset -> byte, applied last
};

// The 18 header bytes in the given order.
Bytes Header(bool bigEndian);
// The chunk; false with a message when a label is unknown.
bool Write(const Function &main, const WriteOptions &options, Bytes &out, std::string &error);
// The same, for fixtures that are known to be well formed (aborts otherwise).
Bytes Write(const Function &main, const WriteOptions &options = {});

// The text form. On failure, false and "line N: what".
bool Parse(const std::string &text, Function &main, WriteOptions &options, std::string &error);

// One line per word: index, opcode, operands, line; each function headed by
// its fields and constants, inner functions after it.
std::string Disassemble(const Function &f);
// One instruction as Disassemble writes it, without index and line.
std::string InstructionText(uint32_t word, size_t pc);

} // namespace luasm
