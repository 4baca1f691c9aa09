// The chunk loader: header checks with their messages, both byte orders,
// strings, counts that the image cannot hold, deep nesting, and loading
// through lua_load, luaL_loadbuffer and lua_dobuffer.

#include "ScriptTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

using namespace ScriptTest;

namespace {

// The chunk most loader tests start from. It has one of each thing the image stores: number,
// string and nil constants, a named and an unnamed local, line numbers, and an inner function with
// an upvalue and no source. The MOVE after CLOSURE is not run as a move: it tells CLOSURE to
// capture register 0. RETURN 0 4 returns three values, 10, the function and "s". Tests below index
// into locals[0], inner[0] and code[0], so changing the order here changes what they break.
Function Fixture() {
    return Asm(R"(
function
  source "=Handler"
  linedefined 0
  maxstack 3
  const 10
  const "s"
  const nil
  local "x" 0 5
  local none 1 2
  LOADK 0 K0 @1
  CLOSURE 1 P0 @2
  MOVE 0 0 @2
  LOADK 2 K1 @3
  RETURN 0 4 @3
  function
    source none
    linedefined 2
    nups 1
    upvalue "x"
    GETUPVAL 0 0
    RETURN 0 2
  end
end)");
}

// One header byte to overwrite and the exact message the loader must then give.
struct HeaderRow {
    const char *name;
    int offset;
    uint8_t value;
    std::string message;
};
// GoogleTest finds this by its name and shows the row's name in failures, not its raw bytes.
void PrintTo(const HeaderRow &r, std::ostream *out) {
    *out << r.name;
}

class HeaderChecks : public ::testing::TestWithParam<HeaderRow> {};

TEST_P(HeaderChecks, RefuseTheImage) {
    const HeaderRow &row = GetParam();
    luasm::WriteOptions options;
    // Only this byte differs from a good image, so the message can only come from the check of
    // that byte.
    options.header[row.offset] = row.value;
    std::string message;
    EXPECT_EQ(luasm::Load(luasm::Write(Fixture(), options), "=Handler", message), LUA_ERRRUN);
    EXPECT_EQ(message, row.message);
}

// The version byte holds the major number in its high four bits and the minor in its low four, so
// 0x51 reads as 5.1 and 0x40 as 4.0. The row names become test names, so they must be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Script, HeaderChecks,
    ::testing::Values(
        HeaderRow{"Signature", 2, 'X', "bad signature in Handler"},
        HeaderRow{"TooNew", 4, 0x51, "Handler too new: read version 5.1; expected at most 5.0"},
        HeaderRow{"TooOld", 4, 0x40, "Handler too old: read version 4.0; expected at least 5.0"},
        HeaderRow{"IntSize", 6, 8, "virtual machine mismatch in Handler: size of int is 4 but read 8"},
        HeaderRow{"SizeTSize", 7, 8,
                  "virtual machine mismatch in Handler: size of lua_size_t is 4 but read 8"},
        HeaderRow{"InstructionSize", 8, 2,
                  "virtual machine mismatch in Handler: size of Instruction is 4 but read 2"},
        HeaderRow{"OpBits", 9, 7, "virtual machine mismatch in Handler: size of OP is 6 but read 7"},
        HeaderRow{"ABits", 10, 9, "virtual machine mismatch in Handler: size of A is 8 but read 9"},
        HeaderRow{"BBits", 11, 8, "virtual machine mismatch in Handler: size of B is 9 but read 8"},
        HeaderRow{"CBits", 12, 8, "virtual machine mismatch in Handler: size of C is 9 but read 8"},
        HeaderRow{"NumberSize", 13, 8, "virtual machine mismatch in Handler: size of number is 4 but read 8"},
        HeaderRow{"TestNumber", 16, 0, "unknown number format in Handler"}),
    [](const ::testing::TestParamInfo<HeaderRow> &info) { return std::string(info.param.name); });

TEST(Loader, BothByteOrdersLoadTheSamePrototypes) {
    luasm::WriteOptions big;
    big.bigEndian = true;
    luasm::Bytes le = luasm::Write(Fixture());
    luasm::Bytes be = luasm::Write(Fixture(), big);
    // Were the two images equal, the option would have had no effect and the comparison below
    // would prove nothing.
    ASSERT_NE(le, be);
    Function a, b;
    std::string message;
    ASSERT_TRUE(luasm::Loaded(le, "=Handler", a, message)) << message;
    ASSERT_TRUE(luasm::Loaded(be, "=Handler", b, message)) << message;
    EXPECT_EQ(luasm::Disassemble(a), luasm::Disassemble(b));
    // Everything read back as written: fields, constants, locals, lines, inner function.
    EXPECT_EQ(a.source, std::optional<std::string>("=Handler"));
    ASSERT_EQ(a.inner.size(), 1u);
    EXPECT_EQ(a.inner[0].source, std::nullopt); // took the enclosing source
    EXPECT_EQ(a.inner[0].lineDefined, 2);
    EXPECT_EQ(a.inner[0].upvalueNames, (std::vector<std::optional<std::string>>{"x"}));
    ASSERT_EQ(a.locals.size(), 2u);
    EXPECT_EQ(a.locals[0].name, std::optional<std::string>("x"));
    EXPECT_EQ(a.locals[1].name, std::nullopt);
    // The five listed instructions give 1, 2, 2, 3, 3. The sixth entry repeats the last line
    // because the assembled function ends in one more instruction than the fixture lists.
    EXPECT_EQ(a.lines, (std::vector<int32_t>{1, 2, 2, 3, 3, 3}));
    ASSERT_EQ(a.constants.size(), 3u);
    EXPECT_EQ(a.constants[0].number, 10.0f);
    EXPECT_EQ(a.constants[1].text, std::optional<std::string>("s"));
    EXPECT_EQ(a.constants[2].type, LUA_TNIL);
    State s;
    // The big-endian image is also run, which shows that its instructions were turned round
    // correctly and not merely its counts.
    EXPECT_EQ(CallImage(s.L, be), Results({"10", "function", "s"}));
}

TEST(Loader, StringsOfLengthOneAreEmptyAndOfLengthZeroAbsent) {
    // The stored length counts the closing zero byte, so "" is written with length 1. That leaves
    // length 0 free to mean that there is no string at all.
    Function f = Asm("function\n source \"\"\n const \"\"\n LOADK 0 K0\n RETURN 0 2\nend");
    luasm::Bytes image = luasm::Write(f);
    Function back;
    std::string message;
    ASSERT_TRUE(luasm::Loaded(image, "=x", back, message)) << message;
    EXPECT_EQ(back.source, std::optional<std::string>(""));
    State s;
    EXPECT_EQ(CallImage(s.L, image), Results({""}));
    // With the source removed, the same function is written with length 0 and must come back as
    // absent, not as "".
    f.source.reset();
    ASSERT_TRUE(luasm::Loaded(luasm::Write(f), "=x", back, message)) << message;
    EXPECT_EQ(back.source, std::nullopt);
}

// The change is made to the function before it is written. The counts members replace the number
// written in front of a section while the section itself keeps its real contents, which is how an
// image comes to claim more than it holds.
struct BodyRow {
    const char *name;
    std::function<void(Function &)> apply;
    std::string message;
};
void PrintTo(const BodyRow &r, std::ostream *out) {
    *out << r.name;
}

class BodyChecks : public ::testing::TestWithParam<BodyRow> {};

TEST_P(BodyChecks, RefuseTheImage) {
    Function f = Fixture();
    GetParam().apply(f);
    // A heap of its own, not a State, because the test asks it afterwards for the largest single
    // request.
    LuaHeap heap;
    lua_State *L = heap.Open();
    luasm::Bytes image = luasm::Write(f);
    EXPECT_EQ(luaL_loadbuffer(L, reinterpret_cast<const char *>(image.data()), image.size(), "=Handler"),
              LUA_ERRRUN);
    EXPECT_EQ(luasm::ValueText(L, -1), GetParam().message);
    // The refused chunk leaves its message and nothing else on the stack.
    EXPECT_EQ(lua_gettop(L), 1);
    // A count the image cannot hold is refused before anything is allocated for it.
    EXPECT_LT(heap.LargestRequest(), 4096u);
    heap.Close(L);
}

// The rows fail at different stages. Negative numbers, mismatched upvalue names and unknown
// constant types are caught while reading. An overlarge count ends in the end-of-file message. The
// absent string constant is well formed as an image and is refused only as bad code. The fixture's
// inner function has one upvalue named "x", so adding "y" gives the read 2, expected 1.
INSTANTIATE_TEST_SUITE_P(
    Script, BodyChecks,
    ::testing::Values(
        BodyRow{"NegativeLineDefined", [](Function &f) { f.lineDefined = -1; }, "bad integer in Handler"},
        BodyRow{"NegativeStartpc", [](Function &f) { f.locals[0].startpc = -5; }, "bad integer in Handler"},
        BodyRow{"NegativeCount", [](Function &f) { f.counts.constants = -1; }, "bad integer in Handler"},
        BodyRow{"UpvalueNamesNeitherNoneNorAll", [](Function &f) { f.inner[0].upvalueNames.push_back("y"); },
                "bad nupvalues in Handler: read 2; expected 1"},
        BodyRow{"UnknownConstantType",
                [](Function &f) {
                    f.constants.push_back(luasm::Constant{7, 0, std::nullopt});
                },
                "bad constant type (7) in Handler"},
        BodyRow{"AbsentStringConstant",
                [](Function &f) {
                    // The type says string but there is no text, so the length is written as 0.
                    f.constants.push_back(luasm::Constant{LUA_TSTRING, 0, std::nullopt});
                },
                "bad code in Handler"},
        BodyRow{"HugeLineCount", [](Function &f) { f.counts.lines = 0x7FFFFFFF; },
                "unexpected end of file in Handler"},
        BodyRow{"HugeLocalCount", [](Function &f) { f.counts.locals = 0x10000000; },
                "unexpected end of file in Handler"},
        BodyRow{"UpvalueCountBeyondTheImage",
                [](Function &f) {
                    // Both numbers are raised together. With only one of them changed, the
                    // comparison of the name count with nups would refuse the image before its end
                    // was reached.
                    f.nups = 250;
                    f.counts.upvalues = 250;
                },
                "unexpected end of file in Handler"},
        BodyRow{"HugeConstantCount", [](Function &f) { f.counts.constants = 0x40000000; },
                "unexpected end of file in Handler"},
        BodyRow{"HugeInnerCount", [](Function &f) { f.counts.inner = 0x08000000; },
                "unexpected end of file in Handler"},
        BodyRow{"HugeCodeCount", [](Function &f) { f.counts.code = 0x7FFFFFF0; },
                "unexpected end of file in Handler"}),
    [](const ::testing::TestParamInfo<BodyRow> &info) { return std::string(info.param.name); });

// The string length field of constant 1 made huge, in place.
TEST(Loader, HugeStringLengthIsRefusedWithoutAllocating) {
    luasm::Bytes image = luasm::Write(Asm("function\n const \"abc\"\n LOADK 0 K0\n RETURN 0 2\nend"));
    auto at = std::search(image.begin(), image.end(), std::begin("abc"), std::end("abc"));
    ASSERT_NE(at, image.end());
    // The four bytes just before the text hold its length.
    size_t len = static_cast<size_t>(at - image.begin()) - 4;
    // So near the top of 32 bits that adding 16 wraps round to 0. A check that added the length to
    // a position could be fooled by it; one that compares it with the bytes left cannot.
    uint32_t huge = 0xFFFFFFF0u;
    std::memcpy(&image[len], &huge, 4);
    LuaHeap heap;
    lua_State *L = heap.Open();
    EXPECT_EQ(luaL_loadbuffer(L, reinterpret_cast<const char *>(image.data()), image.size(), "=Handler"),
              LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(L, -1), "unexpected end of file in Handler");
    EXPECT_LT(heap.LargestRequest(), 4096u);
    heap.Close(L);
}

TEST(Loader, EveryCutOfTheImageIsAnEndOfFile) {
    luasm::Bytes image = luasm::Write(Fixture());
    State s;
    // Tries each proper prefix, from no bytes up to one byte short. The complete image is left
    // out, since it would load.
    for (size_t n = 0; n < image.size(); n++) {
        int status = luaL_loadbuffer(s.L, reinterpret_cast<const char *>(image.data()), n, "=Handler");
        EXPECT_EQ(status, LUA_ERRRUN) << n;
        std::string message = luasm::ValueText(s.L, -1);
        // With no bytes there is no signature byte to mark the chunk as binary, so it is taken for
        // source text. From one byte on it counts as a binary chunk that ends too soon.
        if (n == 0)
            EXPECT_EQ(message, "cannot load source text in Handler");
        else
            EXPECT_EQ(message, "unexpected end of file in Handler") << n;
        lua_settop(s.L, 0);
    }
}

TEST(Loader, ImageCutInItsCode) {
    luasm::Bytes image = luasm::Write(Fixture());
    // The main function's code comes last and an instruction takes four bytes, so six bytes remove
    // the last instruction and half of the one before it.
    image.erase(image.end() - 6, image.end());
    State s;
    EXPECT_EQ(CallImage(s.L, image), Failure(LUA_ERRRUN, "unexpected end of file in Handler"));
}

// Nested function records written directly: the writer would recurse as deep.
luasm::Bytes Nested(int depth) {
    luasm::Bytes image = luasm::Header(false);
    // Writes the low byte first, to agree with the header made with false.
    auto word = [&](uint32_t x) {
        for (int i = 0; i < 4; i++)
            image.push_back(static_cast<uint8_t>(x >> (8 * i)));
    };
    for (int i = 0; i <= depth; i++) {
        word(0); // source
        word(0); // lineDefined
        // The four single-byte fields: no upvalues, no parameters, no varargs, and a stack of two
        // registers.
        image.insert(image.end(), {0, 0, 0, 2});
        word(0); // lines
        word(0); // locals
        word(0); // upvalues
        word(0); // constants
        // The count of inner functions: 1 at each level except the innermost, which ends the chain
        // with 0.
        word(i < depth ? 1 : 0);
    }
    // The innermost function's code comes first. The order needs no care here because each level
    // has the same single instruction, a RETURN of no values.
    for (int i = 0; i <= depth; i++) {
        word(1);
        word(CREATE_ABC(OP_RETURN, 0, 1, 0));
    }
    return image;
}

TEST(Loader, DeepNestingIsRefusedNotAStackOverflow) {
    State s;
    // A moderate depth has to load and run, so that the second line tests a limit and not a
    // mistake in the image.
    EXPECT_EQ(CallImage(s.L, Nested(50)), Results({}));
    // The refusal must be an ordinary error that the caller can read. A loader that recursed once
    // per level without a limit would use up the C stack.
    EXPECT_EQ(CallImage(s.L, Nested(100000)), Failure(LUA_ERRRUN, "bad code in Handler"));
}

TEST(Loader, UpvalueNameCountZeroIsAcceptedForAnyNups) {
    Function f = Fixture();
    // The names are dropped while nups stays 1, as in a chunk without debug information. The
    // closure must still be created and the chunk run; a count of 2 for the same function is
    // refused in BodyChecks.
    f.inner[0].upvalueNames.clear();
    State s;
    EXPECT_EQ(CallImage(s.L, luasm::Write(f)), Results({"10", "function", "s"}));
}

TEST(Loader, MainFunctionWithUpvaluesGetsClosedNilOnes) {
    // No enclosing function exists to supply the two upvalues, so loading has to create them.
    // Reading the second one shows that both exist and not just the first.
    Function f = Asm("function\n nups 2\n GETUPVAL 0 1\n RETURN 0 2\nend");
    State s;
    EXPECT_EQ(CallImage(s.L, luasm::Write(f)), Results({"nil"}));
}

TEST(Loader, TheImageIsNeverWritten) {
    // Big-endian, so that numbers have to be turned round on a little-endian machine. That is
    // where a loader might be tempted to swap the bytes in place.
    luasm::Bytes image = luasm::Write(Fixture(), luasm::WriteOptions{true, {}});
    long page = sysconf(_SC_PAGESIZE);
    // Rounds up to whole pages, since protection applies to pages: with 4096-byte pages, an image
    // of 300 bytes gives 4395, and clearing the low bits leaves 4096.
    size_t size = (image.size() + static_cast<size_t>(page) - 1) & ~(static_cast<size_t>(page) - 1);
    void *map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    std::memcpy(map, image.data(), image.size());
    // The copy has to be done before this. From here on, a write into the image by the loader ends
    // the process with a fault.
    ASSERT_EQ(mprotect(map, size, PROT_READ), 0);
    State s;
    EXPECT_EQ(luaL_loadbuffer(s.L, static_cast<const char *>(map), image.size(), "=Handler"), 0);
    munmap(map, size);
}

TEST(Loader, SourceTextIsRefused) {
    State s;
    const char *text = "return 1";
    EXPECT_EQ(luaL_loadbuffer(s.L, text, std::strlen(text), "=Handler"), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(s.L, -1), "cannot load source text in Handler");
}

TEST(Loader, ChunkNamesInMessages) {
    luasm::WriteOptions bad;
    bad.header[2] = 'X';
    luasm::Bytes image = luasm::Write(Fixture(), bad);
    State s;
    // The cases cover how a chunk name becomes the name in a message: a leading "@" or "=" is
    // dropped, a name that starts with the binary signature byte becomes "binary string", null
    // becomes "?", and other names stand as given.
    struct Case {
        const char *chunkname;
        const char *message;
    } cases[] = {{"@scripts/a.lua", "bad signature in scripts/a.lua"},
                 {"=Handler", "bad signature in Handler"},
                 {"\x1bLua", "bad signature in binary string"},
                 {nullptr, "bad signature in ?"},
                 {"plain", "bad signature in plain"}};
    for (const Case &c : cases) {
        EXPECT_EQ(
            luaL_loadbuffer(s.L, reinterpret_cast<const char *>(image.data()), image.size(), c.chunkname),
            LUA_ERRRUN);
        EXPECT_STREQ(lua_tostring(s.L, -1), c.message);
        lua_settop(s.L, 0);
    }
}

// The reader's state between calls: at is the position reached, and piece is the most bytes given
// per call. A piece must not exceed 8, the size of the buffer.
struct Pieces {
    const luasm::Bytes *image;
    size_t at;
    size_t piece;
    char buffer[8];
};

// Hands out the image a few bytes at a time through one reused buffer.
const char *ReadPieces(lua_State *, void *data, size_t *size) {
    Pieces *p = static_cast<Pieces *>(data);
    // At the end of the image this is 0 and the function answers null, which tells lua_load that
    // no more is coming. As the next call overwrites the buffer, the loader has to take the bytes
    // it needs before asking again.
    size_t n = std::min(p->piece, p->image->size() - p->at);
    std::memcpy(p->buffer, p->image->data() + p->at, n);
    p->at += n;
    *size = n;
    return n ? p->buffer : nullptr;
}

TEST(Loader, LoadReadsAChunkInPieces) {
    luasm::Bytes image = luasm::Write(Fixture());
    State s;
    // Pieces of 1 and 3 split the four-byte words across calls, so the loader must join them; 8
    // fills the buffer completely.
    for (size_t piece : {size_t(1), size_t(3), size_t(8)}) {
        Pieces p{&image, 0, piece, {}};
        ASSERT_EQ(lua_load(s.L, ReadPieces, &p, "=Handler"), 0) << piece;
        // Asks for one of the chunk's three results, so the 10 is on top.
        ASSERT_EQ(lua_pcall(s.L, 0, 1, 0), 0);
        EXPECT_EQ(lua_tonumber(s.L, -1), 10);
        lua_settop(s.L, 0);
    }
}

// Stands in for the "_ALERT" handler: it keeps its one argument in the global "alerted", where the
// test can read it after the call.
int Alert(lua_State *L) {
    lua_pushstring(L, "alerted");
    lua_pushvalue(L, 1);
    lua_settable(L, LUA_GLOBALSINDEX);
    return 0;
}

TEST(Loader, DobufferPassesTheBareMessageToAlert) {
    State s;
    lua_State *L = s.L;
    SetGlobal(L, "_ALERT", Alert);
    Function f = Fixture();
    // The fixture has only three constants, so index 9 is refused when the chunk is checked,
    // before any of it runs.
    f.code[0] = CREATE_ABx(OP_LOADK, 0, 9); // no such constant
    luasm::Bytes image = luasm::Write(f);
    EXPECT_EQ(lua_dobuffer(L, reinterpret_cast<const char *>(image.data()), image.size(), "Handler"),
              LUA_ERRRUN);
    // The message went to the handler and was not left for the caller.
    EXPECT_EQ(lua_gettop(L), 0);
    lua_pushstring(L, "alerted");
    lua_gettable(L, LUA_GLOBALSINDEX);
    EXPECT_STREQ(lua_tostring(L, -1), "bad code in Handler");
    lua_settop(L, 0);
    // A run-time error goes the same way, with its position.
    image = luasm::Write(Asm("function\n source \"=Handler\"\n LOADNIL 0 0 @2\n CALL 0 1 1 @2\nend"));
    EXPECT_EQ(lua_dobuffer(L, reinterpret_cast<const char *>(image.data()), image.size(), "Handler"),
              LUA_ERRRUN);
    lua_pushstring(L, "alerted");
    lua_gettable(L, LUA_GLOBALSINDEX);
    EXPECT_STREQ(lua_tostring(L, -1), "Handler:2: attempt to call a nil value");
    lua_settop(L, 0);
    // Success keeps every result.
    image = luasm::Write(Fixture());
    EXPECT_EQ(lua_dobuffer(L, reinterpret_cast<const char *>(image.data()), image.size(), "Handler"), 0);
    EXPECT_EQ(lua_gettop(L), 3);
}

TEST(Loader, DobufferWithoutAlertWritesTheMessage) {
    State s;
    luasm::WriteOptions bad;
    // The number-size byte, as in the NumberSize row, so the same refusal is seen by its other way
    // out.
    bad.header[13] = 8;
    luasm::Bytes image = luasm::Write(Fixture(), bad);
    ::testing::internal::CaptureStderr();
    int status = lua_dobuffer(s.L, reinterpret_cast<const char *>(image.data()), image.size(), "Handler");
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, LUA_ERRRUN);
    // Without "_ALERT" the message goes to the standard error stream with a newline added, and the
    // stack is still left empty.
    EXPECT_EQ(err, "virtual machine mismatch in Handler: size of number is 4 but read 8\n");
    EXPECT_EQ(lua_gettop(s.L), 0);
}

} // namespace
