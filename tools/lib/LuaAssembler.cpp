/*
 * Builds Lua 5.0 bytecode from functions assembled in memory or read from a text form, and prints
 * such functions as a listing. Emitting methods append words and note jumps to labels; Finish
 * later works on copies, fills in the jump distances and adds the closing return, so a label may
 * be set after the jumps that use it. Writing, parsing and listing all go through Finish, so they
 * agree on what a function contains. Parse reads a tree of functions line by line, and Write
 * serialises that tree in the order the Lua loader reads it. The listing is not valid input for
 * Parse.
 */
#include "tools/lib/LuaAssembler.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace luasm {

// Appends without looking for an equal constant, so each call gives a new index. LOADK takes that
// index as it is, while a B or C operand needs MAXSTACK added to it.
int Function::K(float n) {
    constants.push_back(Constant{LUA_TNUMBER, n, std::nullopt});
    return static_cast<int>(constants.size()) - 1;
}

int Function::K(const std::string &s) {
    constants.push_back(Constant{LUA_TSTRING, 0, s});
    return static_cast<int>(constants.size()) - 1;
}

int Function::KNil() {
    constants.push_back(Constant{LUA_TNIL, 0, std::nullopt});
    return static_cast<int>(constants.size()) - 1;
}

// Lines are recorded only after the first At call, so At has to come before the first instruction
// if lines is to run parallel to code.
void Function::Emit(uint32_t word) {
    code.push_back(word);
    if (mTrackLines)
        lines.push_back(mLine);
}

// Operands are cut to the width of their fields, 9 bits for B and C and 8 for A, so a large value
// cannot spill into its neighbours.
Function &Function::ABC(OpCode op, int a, int b, int c) {
    Emit(static_cast<uint32_t>(op) | (static_cast<uint32_t>(c & 0x1FF) << POS_C) |
         (static_cast<uint32_t>(b & 0x1FF) << POS_B) | (static_cast<uint32_t>(a & 0xFF) << POS_A));
    return *this;
}

Function &Function::ABx(OpCode op, int a, int bx) {
    Emit(static_cast<uint32_t>(op) | (static_cast<uint32_t>(bx & MAXARG_Bx) << POS_Bx) |
         (static_cast<uint32_t>(a & 0xFF) << POS_A));
    return *this;
}

// The field is unsigned, so the signed distance is stored with a bias. For the 18-bit field that
// is 131071, and -1 is stored as 131070.
Function &Function::AsBx(OpCode op, int a, int sbx) {
    return ABx(op, a, sbx + MAXARG_sBx);
}

// The index is taken before the word is emitted, so it names the jump itself. The distance 0 only
// fills the field until Finish overwrites it in its output.
Function &Function::Jump(OpCode op, int a, const std::string &label) {
    mFixups.push_back(Fixup{code.size(), label});
    return AsBx(op, a, 0);
}

// Marks the position of the next instruction. Setting a name again moves the label for earlier
// jumps too, because names are looked up in Finish.
Function &Function::Label(const std::string &name) {
    mLabels[name] = code.size();
    return *this;
}

Function &Function::Raw(uint32_t word) {
    Emit(word);
    return *this;
}

// The line stays in force until the next At call and also covers the return that Finish adds.
Function &Function::At(int line) {
    mTrackLines = true;
    mLine = line;
    return *this;
}

// An explicit maxStack of 0 or more wins. Otherwise the result is the highest A field plus one,
// but at least 2 and at least the parameters plus the vararg slot: a highest A of 6 gives 7. B and
// C are not looked at, so a function whose registers reach higher through them must set maxStack.
int Function::MaxStack() const {
    if (maxStack >= 0)
        return maxStack;
    int m = 2;
    // The shift needs no mask because A is the topmost field of the word.
    for (uint32_t w : code)
        if (static_cast<int>(w >> POS_A) + 1 > m)
            m = static_cast<int>(w >> POS_A) + 1;
    if (numparams + isVararg > m)
        m = numparams + isVararg;
    return m;
}

// Leaves the function untouched, so it can be called repeatedly and code can still be added
// afterwards. On failure out may hold a mix of resolved and unresolved jumps.
bool Function::Finish(std::vector<uint32_t> &out, std::vector<int32_t> &outLines, std::string &error) const {
    out = code;
    outLines = lines;
    for (const Fixup &f : mFixups) {
        auto it = mLabels.find(f.label);
        if (it == mLabels.end()) {
            error = "unknown label \"" + f.label + "\"";
            return false;
        }
        // Distances count from the instruction after the jump: a jump at 2 to a label at 5 stores
        // 5 - 3 = 2.
        int sbx = static_cast<int>(it->second) - static_cast<int>(f.index + 1);
        out[f.index] = (out[f.index] & ~(static_cast<uint32_t>(MAXARG_Bx) << POS_Bx)) |
                       (static_cast<uint32_t>((sbx + MAXARG_sBx) & MAXARG_Bx) << POS_Bx);
    }
    // B = 1 means no return values. A label set after the last instruction points at this word.
    if (appendReturn) {
        out.push_back(CREATE_ABC(OP_RETURN, 0, 1, 0));
        if (mTrackLines)
            outLines.push_back(mLine);
    }
    return true;
}

namespace {

// Appends to a byte vector owned by the caller. Integers and floats go through Word, so the byte
// order is decided in one place.
struct Writer {
    bool big;
    Bytes &out;

    void Byte(uint8_t b) { out.push_back(b); }
    void Word(uint32_t x) {
        for (int i = 0; i < 4; i++)
            out.push_back(static_cast<uint8_t>(big ? x >> (24 - 8 * i) : x >> (8 * i)));
    }
    void Int(int32_t x) { Word(static_cast<uint32_t>(x)); }
    void Number(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Word(bits);
    }
    // The length counts the final zero: "abc" is written as 4 and four bytes, an empty string as 1
    // and one byte. An absent string is the length 0 alone.
    void String(const std::optional<std::string> &s) {
        if (!s) {
            Word(0);
            return;
        }
        Word(static_cast<uint32_t>(s->size() + 1));
        out.insert(out.end(), s->begin(), s->end());
        out.push_back(0);
    }
    // A forced count replaces only the number written. The elements that follow are still those of
    // the vector, so the two can differ.
    template <class T> int32_t Count(const std::optional<int32_t> &forced, const std::vector<T> &v) {
        return forced ? *forced : static_cast<int32_t>(v.size());
    }

    // The loader reads these fields by position, without tags or offsets, so moving one block
    // garbles everything behind it. An unknown label is the only failure; out then keeps what was
    // written before it.
    bool Function(const luasm::Function &f, std::string &error) {
        std::vector<uint32_t> code;
        std::vector<int32_t> lines;
        if (!f.Finish(code, lines, error))
            return false;
        String(f.source);
        Int(f.lineDefined);
        Byte(f.nups);
        Byte(f.numparams);
        Byte(f.isVararg);
        Byte(static_cast<uint8_t>(f.MaxStack()));
        Int(Count(f.counts.lines, lines));
        for (int32_t l : lines)
            Int(l);
        Int(Count(f.counts.locals, f.locals));
        for (const Local &l : f.locals) {
            String(l.name);
            Int(l.startpc);
            Int(l.endpc);
        }
        Int(Count(f.counts.upvalues, f.upvalueNames));
        for (const auto &n : f.upvalueNames)
            String(n);
        Int(Count(f.counts.constants, f.constants));
        for (const Constant &k : f.constants) {
            // Nil and the remaining types consist of this byte alone; only numbers and strings
            // carry a payload.
            Byte(k.type);
            if (k.type == LUA_TNUMBER)
                Number(k.number);
            else if (k.type == LUA_TSTRING)
                String(k.text);
        }
        Int(Count(f.counts.inner, f.inner));
        // Inside Writer the plain name Function means the method, so the type needs its namespace.
        for (const luasm::Function &p : f.inner)
            if (!Function(p, error))
                return false;
        Int(Count(f.counts.code, code));
        for (uint32_t w : code)
            Word(w);
        return true;
    }
};

} // namespace

// After the signature and version come the byte order flag, the sizes of int, size_t and an
// instruction, the widths of the opcode, A, B and C fields and the size of a number. The test
// number lets the loader check the float format. Together they take 18 bytes.
Bytes Header(bool bigEndian) {
    Bytes h = {0x1B, 'L', 'u', 'a', 0x50, static_cast<uint8_t>(bigEndian ? 0 : 1), 4, 4, 4, 6, 8, 9, 9, 4};
    Writer w{bigEndian, h};
    w.Number(31415926.0f);
    return h;
}

bool Write(const Function &main, const WriteOptions &options, Bytes &out, std::string &error) {
    out = Header(options.bigEndian);
    Writer w{options.bigEndian, out};
    if (!w.Function(main, error))
        return false;
    // Patched last and over the whole output, so an offset of 18 or more reaches into the function
    // data. Offsets outside the output are ignored.
    for (const auto &[at, byte] : options.header)
        if (at >= 0 && static_cast<size_t>(at) < out.size())
            out[static_cast<size_t>(at)] = byte;
    return true;
}

// Ends the process on an unknown label; callers that want to handle the error need the other
// overload.
Bytes Write(const Function &main, const WriteOptions &options) {
    Bytes out;
    std::string error;
    if (!Write(main, options, out, error)) {
        std::fprintf(stderr, "luasm: %s\n", error.c_str());
        std::abort();
    }
    return out;
}

// ---- Text form ----

namespace {

// The quoted flag tells text from keywords and numbers: "nil" in quotes is a string, bare nil is
// the constant.
struct Token {
    std::string text;
    bool quoted = false;
};

// Words of a line; double quotes keep blanks and take \n, \t, \\, \" and \0.
bool Split(const std::string &line, std::vector<Token> &out, std::string &error) {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A # opens a comment only at the start of a word, while ; also ends the word it touches:
        // a#b is one word, a;b leaves a.
        if (c == ';' || c == '#')
            break;
        Token t;
        if (c == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\' && i < line.size()) {
                    char e = line[i++];
                    // Other escaped characters stand for themselves, which covers the quote and
                    // the backslash. The zero escape takes one digit, so "\01" is a zero byte
                    // followed by 1.
                    d = e == 'n' ? '\n' : e == 't' ? '\t' : e == '0' ? '\0' : e;
                }
                t.text.push_back(d);
            }
            if (!closed) {
                error = "unclosed string";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != ';')
                t.text.push_back(line[i++]);
        }
        out.push_back(t);
    }
    return true;
}

// Base 0 lets the text choose: 0x1F is hexadecimal, and 010 is octal and gives 8. A sign as in +3
// is accepted; trailing characters fail.
bool Integer(const std::string &s, long long &v) {
    if (s.empty())
        return false;
    char *end = nullptr;
    v = std::strtoll(s.c_str(), &end, 0);
    return end && *end == '\0';
}

bool Float(const std::string &s, float &v) {
    if (s == "inf" || s == "-inf" || s == "nan") {
        v = s == "nan" ? __builtin_nanf("") : (s[0] == '-' ? -__builtin_inff() : __builtin_inff());
        return true;
    }
    char *end = nullptr;
    v = std::strtof(s.c_str(), &end);
    return !s.empty() && end && *end == '\0';
}

int FindOp(const std::string &name) {
    for (int op = 0; op < NUM_OPCODES; op++)
        if (name == luaP_opnames[op])
            return op;
    return -1;
}

// State of one Parse call. Top and the nested Body calls share lineNo, so messages count lines
// through the whole text.
struct Parser {
    WriteOptions &options;
    std::string error;
    int lineNo = 0;

    bool Fail(const std::string &what) {
        error = "line " + std::to_string(lineNo) + ": " + what;
        return false;
    }

    // A register or RK operand: N, or KN for constant N (250 + N).
    bool Operand(const Token &t, bool rk, int &v) {
        // K3 in B or C becomes 253; in A or Bx it stays 3, a plain index. P marks an inner
        // function and does not change the number. A 9-bit field reaches up to K261, as 250 + 261
        // = 511.
        long long n;
        if (!t.quoted && (t.text[0] == 'K' || t.text[0] == 'P') && Integer(t.text.substr(1), n)) {
            v = static_cast<int>(rk && t.text[0] == 'K' ? MAXSTACK + n : n);
            return true;
        }
        if (!t.quoted && Integer(t.text, n)) {
            v = static_cast<int>(n);
            return true;
        }
        return Fail("bad operand \"" + t.text + "\"");
    }

    bool Instruction(Function &f, const std::vector<Token> &w, int op) {
        std::vector<Token> ops(w.begin() + 1, w.end());
        // The @line suffix is taken off first so that it does not count as an operand, and At runs
        // before the instruction is emitted so that the line applies to it.
        if (!ops.empty() && ops.back().text.size() > 1 && ops.back().text[0] == '@') {
            long long line;
            if (!Integer(ops.back().text.substr(1), line))
                return Fail("bad line \"" + ops.back().text + "\"");
            f.At(static_cast<int>(line));
            ops.pop_back();
        }
        int v[3] = {0, 0, 0};
        OpMode mode = getOpMode(static_cast<OpCode>(op));
        if (mode == iAsBx) {
            // JMP may leave out A.
            if (ops.size() == 1)
                ops.insert(ops.begin(), Token{"0", false});
            if (ops.size() != 2)
                return Fail(std::string(luaP_opnames[op]) + " takes A and a jump");
            if (!Operand(ops[0], false, v[0]))
                return false;
            long long n;
            // A number is a distance from the next instruction, anything else a label, so a label
            // named like a number cannot be used here.
            if (Integer(ops[1].text, n))
                f.AsBx(static_cast<OpCode>(op), v[0], static_cast<int>(n));
            else
                f.Jump(static_cast<OpCode>(op), v[0], ops[1].text);
            return true;
        }
        size_t want = mode == iABC ? 3 : 2;
        if (ops.size() > want)
            return Fail(std::string("too many operands for ") + luaP_opnames[op]);
        // Operands left out stay 0, so RETURN 0 1 gets C = 0. The first operand is A, which takes
        // no constants, hence i > 0.
        for (size_t i = 0; i < ops.size(); i++)
            if (!Operand(ops[i], mode == iABC && i > 0, v[i]))
                return false;
        if (mode == iABC)
            f.ABC(static_cast<OpCode>(op), v[0], v[1], v[2]);
        else
            f.ABx(static_cast<OpCode>(op), v[0], v[1]);
        return true;
    }

    // Bare none clears the value, while "none" in quotes is kept as text.
    bool Optional(const Token &t, std::optional<std::string> &out) {
        if (!t.quoted && t.text == "none")
            out.reset();
        else
            out = t.text;
        return true;
    }

    bool Count(const std::vector<Token> &w, Function &f) {
        long long n;
        if (w.size() != 3 || !Integer(w[2].text, n))
            return Fail("count takes a field and a number");
        int32_t v = static_cast<int32_t>(n);
        const std::string &what = w[1].text;
        if (what == "lines")
            f.counts.lines = v;
        else if (what == "locals")
            f.counts.locals = v;
        else if (what == "upvalues")
            f.counts.upvalues = v;
        else if (what == "constants")
            f.counts.constants = v;
        else if (what == "inner")
            f.counts.inner = v;
        else if (what == "code")
            f.counts.code = v;
        else
            return Fail("unknown count \"" + what + "\"");
        return true;
    }

    // Reads directives and instructions up to the function's "end".
    bool Body(std::istream &in, Function &f) {
        std::string line;
        while (std::getline(in, line)) {
            ++lineNo;
            std::vector<Token> w;
            if (!Split(line, w, error))
                return Fail(error);
            if (w.empty())
                continue;
            const std::string &d = w[0].text;
            long long n;
            if (d == "end")
                return true;
            if (d == "function") {
                // The reference stays valid during the recursion, because that call adds to the
                // new function's own inner list and not to this one. The call also consumes the
                // matching "end".
                f.inner.emplace_back();
                if (!Body(in, f.inner.back()))
                    return false;
            } else if (d.size() > 1 && d.back() == ':' && w.size() == 1) {
                f.Label(d.substr(0, d.size() - 1));
            } else if (int op = FindOp(d); op >= 0) {
                if (!Instruction(f, w, op))
                    return false;
            } else if (d == "word" && w.size() == 2 && Integer(w[1].text, n)) {
                f.Raw(static_cast<uint32_t>(n));
            } else if (d == "source" && w.size() == 2) {
                Optional(w[1], f.source);
            } else if ((d == "linedefined" || d == "nups" || d == "params" || d == "vararg" ||
                        d == "maxstack") &&
                       w.size() == 2 && Integer(w[1].text, n)) {
                // The byte fields keep the low 8 bits. The mask on maxstack also stops it from
                // going negative, which MaxStack would take as unset: -1 becomes 255.
                if (d == "linedefined")
                    f.lineDefined = static_cast<int32_t>(n);
                else if (d == "nups")
                    f.nups = static_cast<uint8_t>(n);
                else if (d == "params")
                    f.numparams = static_cast<uint8_t>(n);
                else if (d == "vararg")
                    f.isVararg = static_cast<uint8_t>(n);
                else
                    f.maxStack = static_cast<int>(n & 0xFF);
            } else if (d == "upvalue" && w.size() == 2) {
                f.upvalueNames.emplace_back();
                Optional(w[1], f.upvalueNames.back());
            } else if (d == "const" && w.size() == 2) {
                // Constants get their K numbers from the order of these lines. A quoted word is a
                // string whatever it looks like, so "1" is text and 1 a number.
                float x;
                if (w[1].quoted)
                    f.K(w[1].text);
                else if (w[1].text == "nil")
                    f.KNil();
                else if (Float(w[1].text, x))
                    f.K(x);
                else
                    return Fail("bad constant \"" + w[1].text + "\"");
            } else if (d == "const" && w.size() == 3 && w[1].text == "type" && Integer(w[2].text, n)) {
                // Adds a constant by its type number alone. With a number or string type the
                // writer still adds a payload, 0 or the absent string.
                f.constants.push_back(Constant{static_cast<uint8_t>(n), 0, std::nullopt});
            } else if (d == "const" && w.size() == 3 && w[1].text == "string" && w[2].text == "none") {
                f.constants.push_back(Constant{LUA_TSTRING, 0, std::nullopt});
            } else if (d == "local" && w.size() == 4) {
                long long s, e;
                if (!Integer(w[2].text, s) || !Integer(w[3].text, e))
                    return Fail("local takes a name, startpc and endpc");
                Local l;
                Optional(w[1], l.name);
                l.startpc = static_cast<int32_t>(s);
                l.endpc = static_cast<int32_t>(e);
                f.locals.push_back(l);
            } else if (d == "lines") {
                // Fills lines without turning tracking on, so Finish adds no entry for its return
                // and the list has to include one.
                for (size_t i = 1; i < w.size(); i++) {
                    if (!Integer(w[i].text, n))
                        return Fail("bad line \"" + w[i].text + "\"");
                    f.lines.push_back(static_cast<int32_t>(n));
                }
            } else if (d == "noreturn" && w.size() == 1) {
                f.appendReturn = false;
            } else if (d == "count") {
                if (!Count(w, f))
                    return false;
            } else {
                // A directive such as nups without its number also ends up here, because the word
                // count is part of the test.
                return Fail("cannot read \"" + line + "\"");
            }
        }
        return Fail("missing \"end\"");
    }

    // Settings may stand before or after the function but not inside it, where Body does not know
    // them. A second function at this level is refused.
    bool Top(std::istream &in, Function &main) {
        std::string line;
        bool seen = false;
        while (std::getline(in, line)) {
            ++lineNo;
            std::vector<Token> w;
            if (!Split(line, w, error))
                return Fail(error);
            if (w.empty())
                continue;
            long long at, v;
            if (w[0].text == "bigendian" && w.size() == 1) {
                options.bigEndian = true;
            } else if (w[0].text == "header" && w.size() == 3 && Integer(w[1].text, at) &&
                       Integer(w[2].text, v)) {
                options.header[static_cast<int>(at)] = static_cast<uint8_t>(v);
            } else if (w[0].text == "function" && w.size() == 1 && !seen) {
                seen = true;
                if (!Body(in, main))
                    return false;
            } else {
                return Fail("cannot read \"" + line + "\"");
            }
        }
        if (!seen)
            return Fail("no function");
        return true;
    }
};

} // namespace

bool Parse(const std::string &text, Function &main, WriteOptions &options, std::string &error) {
    std::istringstream in(text);
    main = Function();
    options = WriteOptions();
    Parser p{options, {}, 0};
    if (!p.Top(in, main)) {
        error = p.error;
        return false;
    }
    // Labels must resolve now, so a bad one names its file.
    std::vector<uint32_t> code;
    std::vector<int32_t> lines;
    // Visits the tree through pointers, which stay valid because nothing is added to the functions
    // here. The code and lines are discarded; only the success of Finish matters.
    std::vector<const Function *> todo = {&main};
    while (!todo.empty()) {
        const Function *f = todo.back();
        todo.pop_back();
        if (!f->Finish(code, lines, error))
            return false;
        for (const Function &g : f->inner)
            todo.push_back(&g);
    }
    return true;
}

// ---- Disassembler ----

namespace {

// Produces a form Split reads back to the same text. Tabs need no escape, as quotes keep them.
std::string Quote(const std::optional<std::string> &s) {
    if (!s)
        return "none";
    std::string q = "\"";
    for (char c : *s) {
        if (c == '"' || c == '\\')
            q += '\\', q += c;
        else if (c == '\n')
            q += "\\n";
        else if (c == '\0')
            q += "\\0";
        else
            q += c;
    }
    return q + "\"";
}

std::string ConstantText(const Constant &k) {
    char buf[64];
    switch (k.type) {
    case LUA_TNIL:
        return "nil";
    case LUA_TNUMBER:
        // Nine significant digits are enough to get the same float back; 0.1f prints as
        // 0.100000001.
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(k.number));
        return buf;
    case LUA_TSTRING:
        return Quote(k.text);
    default:
        return "type " + std::to_string(k.type);
    }
}

// Reverses what Operand does for B and C: 253 prints as K3.
std::string RKText(int x) {
    return ISK(x) ? "K" + std::to_string(x - MAXSTACK) : std::to_string(x);
}

void Dis(const Function &f, const std::string &indent, std::ostringstream &out) {
    std::vector<uint32_t> code;
    std::vector<int32_t> lines;
    std::string error;
    // With an unknown label the listing shows the code as emitted: jumps to labels appear as +0
    // and the added return is absent.
    if (!f.Finish(code, lines, error)) {
        code = f.code;
        lines = f.lines;
    }
    out << indent << "function source " << Quote(f.source) << " linedefined " << f.lineDefined << " nups "
        << int(f.nups) << " params " << int(f.numparams) << " vararg " << int(f.isVararg) << " maxstack "
        << f.MaxStack() << "\n";
    for (size_t i = 0; i < f.constants.size(); i++)
        out << indent << "  K" << i << " = " << ConstantText(f.constants[i]) << "\n";
    for (const Local &l : f.locals)
        out << indent << "  local " << Quote(l.name) << " " << l.startpc << " " << l.endpc << "\n";
    for (size_t pc = 0; pc < code.size(); pc++) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s  %4zu  ", indent.c_str(), pc);
        out << buf << InstructionText(code[pc], pc);
        // The line list can be shorter than the code, for instance when no lines were given.
        if (pc < lines.size())
            out << "  @" << lines[pc];
        out << "\n";
    }
    for (const Function &g : f.inner)
        Dis(g, indent + "    ", out);
}

} // namespace

// The position is needed to turn a distance into a target: +2 at position 2 goes to 5. The opcode
// is checked against NUM_OPCODES before its name or mode is looked up, since six bits can hold
// more values than there are opcodes; such a word prints as hexadecimal.
std::string InstructionText(uint32_t w, size_t pc) {
    int op = static_cast<int>(w & 0x3F);
    char buf[160];
    int a = GETARG_A(w), b = GETARG_B(w), c = GETARG_C(w);
    std::string operands;
    const char *name = op < NUM_OPCODES ? luaP_opnames[op] : "?";
    if (op >= NUM_OPCODES) {
        std::snprintf(buf, sizeof buf, "0x%08X", w);
        operands = buf;
    } else if (getOpMode(static_cast<OpCode>(op)) == iABC) {
        operands = std::to_string(a) + " " + RKText(b) + " " + RKText(c);
    } else if (getOpMode(static_cast<OpCode>(op)) == iABx) {
        // These opcodes use Bx as an index into the constants, and CLOSURE as one into the inner
        // functions. Operand accepts both prefixes.
        bool kop = op == OP_LOADK || op == OP_GETGLOBAL || op == OP_SETGLOBAL;
        operands = std::to_string(a) + " " +
                   (kop                ? "K"
                    : op == OP_CLOSURE ? "P"
                                       : "") +
                   std::to_string(GETARG_Bx(w));
    } else {
        // The target comes after a ; so Split would treat it as a comment and read only A and the
        // distance.
        int sbx = GETARG_sBx(w);
        operands = std::to_string(a) + " " + (sbx >= 0 ? "+" : "") + std::to_string(sbx) + "  ; to " +
                   std::to_string(static_cast<long>(pc) + 1 + sbx);
    }
    std::snprintf(buf, sizeof buf, "%-9s %s", name, operands.c_str());
    return buf;
}

std::string Disassemble(const Function &f) {
    std::ostringstream out;
    Dis(f, "", out);
    return out.str();
}

} // namespace luasm
