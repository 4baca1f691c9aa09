// The luasm command and library: the example fixtures through `luasm run`
// in both byte orders, the text form's errors, the disassembler, and the
// disc builder's assembly of scripts.

#include "AttribSys/AttribHash.hpp"
#include "Misc/LZCompress.hpp"
#include "ScriptTestSupport.hpp"
#include "Support/SystemTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <string>

using namespace ScriptTest;

namespace {

// Built beside the test programs.
std::string Luasm() {
    // The environment variable takes precedence. Without it, the command is looked for in the
    // directory of the running test program, found through Linux's /proc.
    const char *build = std::getenv("TW_BUILD_DIR");
    if (build)
        return std::string(build) + "/luasm";
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/luasm";
}

// Output and exit status of a command.
std::pair<std::string, int> RunCommand(const std::string &command) {
    std::string out;
    // The error stream is joined to the output so that tests can compare messages too. The command
    // goes through the shell, so paths containing spaces or shell characters would be split or
    // interpreted.
    FILE *p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return {"", -1};
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    // Waits for the command to finish. The value is a wait status and not yet the exit code.
    int status = pclose(p);
    // A command ended by a signal gives -1, which cannot be confused with the 0 or 1 that the
    // tests expect.
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Both operands of ADD come straight from the constants. RETURN 0 2 returns one value, since its
// second operand is the number of values plus one.
const char *kAdd = R"(; return 1 + 2
function
  const 1
  const 2
  ADD 0 K0 K1
  RETURN 0 2
end
)";

// Uses numeric jump distances where the loop tests mostly use labels. A distance counts from the
// following instruction: JMP +1 at 5 goes to 7, the FORLOOP, and its -2 goes back to 6, the ADD.
const char *kFor = R"(; local s = 0; for i = 1, 3 do s = s + i end; return s
function
  maxstack 4
  const 0
  const 1
  const 3
  LOADK 0 K0
  LOADK 1 K1
  LOADK 2 K2
  LOADK 3 K1
  SUB 1 1 3
  JMP +1
  ADD 0 0 1
  FORLOOP 1 -2
  RETURN 0 2
end
)";

// The variable is changed from 10 to 20 after the closure was made. The answer 20 shows that the
// upvalue refers to the live register and is no copy taken at CLOSURE.
const char *kUpvalue = R"(; local x = 10; local function g() return x end; x = 20; return g()
function
  maxstack 3
  const 10
  const 20
  LOADK 0 K0
  CLOSURE 1 P0
  MOVE 0 0
  LOADK 0 K1
  MOVE 2 1
  TAILCALL 2 1 0
  RETURN 2 0
  function
    nups 1
    GETUPVAL 0 0
    RETURN 0 2
  end
end
)";

class LuasmCommand : public ::testing::Test {
protected:
    // A failed assertion here skips the test's body, so a missing command gives one clear message
    // in place of several odd comparisons.
    void SetUp() override { ASSERT_TRUE(std::filesystem::exists(Luasm())) << Luasm() << " is not built"; }
    TestSupport::TempDir dir{"tw_luasm"};
};

TEST_F(LuasmCommand, RunsTheFixturesFromBothByteOrders) {
    struct Case {
        const char *name;
        const char *text;
        const char *result;
    } cases[] = {{"add", kAdd, "3\n"}, {"for", kFor, "6\n"}, {"upvalue", kUpvalue, "20\n"}};
    for (const Case &c : cases) {
        std::string text = dir.path + "/" + c.name + ".luas";
        dir.Write(std::string(c.name) + ".luas", c.text);
        // The text form is run directly first, so a failure below points to the written image and
        // not to the chunk.
        EXPECT_EQ(RunCommand(Luasm() + " run " + text), std::make_pair(std::string(c.result), 0)) << c.name;
        for (const char *order : {"", " --big"}) {
            // Both byte orders use the same file name; the second image replaces the first after
            // that one has been run.
            std::string image = dir.path + "/" + c.name + ".luac";
            ASSERT_EQ(RunCommand(Luasm() + " " + text + " -o " + image + order).second, 0);
            EXPECT_EQ(RunCommand(Luasm() + " run " + image), std::make_pair(std::string(c.result), 0))
                << c.name << order;
        }
    }
}

TEST_F(LuasmCommand, RunReportsTheStatusAndMessage) {
    std::string text = dir.path + "/bad.luas";
    dir.Write("bad.luas", kAdd);
    std::string image = dir.path + "/bad.luac";
    // Header byte 13 is the size of a number. Assembling still succeeds, because it is the run
    // that checks the header.
    ASSERT_EQ(RunCommand(Luasm() + " " + text + " -o " + image + " --set 13=8").second, 0);
    EXPECT_EQ(
        RunCommand(Luasm() + " run " + image + " --name Handler"),
        std::make_pair(std::string("status 1: virtual machine mismatch in Handler: size of number is 4 but "
                                   "read 8\n"),
                       1));
    // This one loads and fails while running, so the message takes its name and line from the
    // chunk's own source and the @3 marks.
    dir.Write("call.luas", "function\n source \"=race\"\n LOADNIL 0 0 @3\n CALL 0 1 1 @3\nend\n");
    EXPECT_EQ(RunCommand(Luasm() + " run " + dir.path + "/call.luas"),
              std::make_pair(std::string("status 1: race:3: attempt to call a nil value\n"), 1));
}

TEST_F(LuasmCommand, DisassemblesTextAndBinary) {
    dir.Write("for.luas", kFor);
    std::string image = dir.path + "/for.luac";
    ASSERT_EQ(RunCommand(Luasm() + " " + dir.path + "/for.luas -o " + image).second, 0);
    auto [text, status] = RunCommand(Luasm() + " dis " + image);
    EXPECT_EQ(status, 0);
    // The listing adds the target of a jump: FORLOOP at 7 with -2 counts back from 8, so it goes
    // to 6.
    EXPECT_NE(text.find("     7  FORLOOP   1 -2  ; to 6"), std::string::npos) << text;
    EXPECT_NE(text.find("     4  SUB       1 1 3"), std::string::npos) << text;
    // Given text, the command must list exactly what it lists for the image assembled from it.
    EXPECT_EQ(RunCommand(Luasm() + " dis " + dir.path + "/for.luas").first, text);
}

TEST(Luasm, TextFormErrorsNameTheLine) {
    struct Case {
        const char *text;
        const char *error;
    } cases[] = {
        {"function\n JMP nowhere\nend\n", "unknown label \"nowhere\""},
        {"function\n FROB 1 2\nend\n", "line 2: cannot read \" FROB 1 2\""},
        {"function\n ADD 1 2 3 4\nend\n", "line 2: too many operands for ADD"},
        {"function\n const \"open\nend\n", "line 2: unclosed string"},
        {"function\n LOADK 0 K0\n", "line 2: missing \"end\""},
        {"", "line 0: no function"},
    };
    for (const Case &c : cases) {
        Function f;
        luasm::WriteOptions options;
        std::string error;
        EXPECT_FALSE(luasm::Parse(c.text, f, options, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(Luasm, TextAndBuilderWriteTheSameChunk) {
    Function built;
    built.source = "=x";
    built.maxStack = 4;
    // K answers the index of the constant it adds, here 0 and then 1, matching K0 and K1 in the
    // text below.
    int k = built.K(3.5f);
    int s = built.K("str");
    // RK marks the index as a constant and not a register, for operands that can be either. At(7)
    // comes before the instruction it gives the line to, while the text form writes @7 after it.
    // The jump names a label that is placed only later, so it is a forward reference.
    built.ABx(OP_LOADK, 0, k).At(7).ABC(OP_EQ, 1, 0, Function::RK(s)).Jump(OP_JMP, 0, "out");
    built.ABC(OP_LOADNIL, 1, 2, 0).Label("out");
    luasm::WriteOptions options;
    Function parsed;
    std::string error;
    // The directives ahead of the function fill the write options, not the function itself, so the
    // options have to be passed on to Write for the two images to match.
    ASSERT_TRUE(
        luasm::Parse("bigendian\nheader 4 81\nfunction\n source \"=x\"\n maxstack 4\n const 3.5\n"
                     " const \"str\"\n LOADK 0 K0\n EQ 1 0 K1 @7\n JMP out\n LOADNIL 1 2\nout:\nend\n",
                     parsed, options, error))
        << error;
    EXPECT_TRUE(options.bigEndian);
    luasm::WriteOptions expectedOptions;
    expectedOptions.bigEndian = true;
    // Decimal 81 is 0x51, the same value as in the text's header line.
    expectedOptions.header[4] = 81;
    EXPECT_EQ(luasm::Write(parsed, options), luasm::Write(built, expectedOptions));
    luasm::Bytes header = luasm::Header(true);
    // The offsets used to spoil headers in these tests count into these eighteen bytes: 4 is the
    // version, 13 the size of a number, and 16 lies within the test number.
    EXPECT_EQ(header,
              (luasm::Bytes{0x1B, 'L', 'u', 'a', 0x50, 0, 4, 4, 4, 6, 8, 9, 9, 4, 0x4B, 0xEF, 0xAF, 0x3B}));
}

TEST(Luasm, DiscScriptsAreAssembledAndCheckedByTheLoader) {
    TestSupport::TempDir data("tw_scripts");
    TestSupport::TempDir out("tw_scripts_out");
    data.Write("GLOBAL/handlers/ok.luas", kAdd);
    std::string error;
    // The answer is the number of scripts assembled.
    EXPECT_EQ(luasm::AssembleScripts(data.path, out.path, error), 1) << error;
    EXPECT_TRUE(std::filesystem::exists(out.path + "/GLOBAL/handlers/ok.luac"));
    // The chunk can be assembled as text but uses constant K4 while having none, so only the
    // loader's check refuses it.
    data.Write("GLOBAL/handlers/zbad.luas", "function\n LOADK 0 K4\nend\n");
    // One refused script makes the answer -1 for the complete run, even though ok.luas is still
    // good. The error begins with the full path, while the loader's own part names the script
    // relative to the data folder.
    EXPECT_EQ(luasm::AssembleScripts(data.path, out.path, error), -1);
    EXPECT_EQ(error, data.path +
                         "/GLOBAL/handlers/zbad.luas: refused by the loader: bad code in "
                         "GLOBAL/handlers/zbad.luas (instruction 0 (LOADK 0 K4) of the function at line 0: "
                         "constant Bx beyond the function's constants)");
}

// The machine's refusal says only "bad code"; the tools add which
// instruction broke which rule.
TEST(Luasm, ARefusedChunkNamesTheInstructionAndTheRule) {
    struct Case {
        const char *text;
        const char *named;
    } cases[] = {
        {"function\n LOADK 0 K4\nend\n",
         "(instruction 0 (LOADK 0 K4) of the function at line 0: constant Bx beyond "
         "the function's constants)"},
        {"function\n maxstack 2\n JMP +7\n RETURN 0 1\nend\n",
         "(instruction 0 (JMP 0 +7 ; to 8) of the function at line 0: a jump outside the code)"},
        {"function\n GETUPVAL 0 0\n RETURN 0 1\nend\n", "(instruction 0 (GETUPVAL 0 0 0) of the function at "
                                                        "line 0: upvalue B beyond the function's upvalues)"},
        {"function\n RETURN 0 1\n function\n  linedefined 9\n  LOADK 0 K2\n  RETURN 0 1\n end\nend\n",
         "(instruction 0 (LOADK 0 K2) of the function at line 9: constant Bx beyond the function's "
         "constants)"},
    };
    // The jump case shows how the target is counted: from instruction 0, +7 leads to 8, past the
    // end of the short function. The last case fails in an inner function, which the message
    // identifies by the line where it was defined.
    for (const Case &c : cases) {
        luasm::Bytes image;
        std::string error;
        ASSERT_TRUE(luasm::ImageOf(luasm::Bytes(c.text, c.text + std::strlen(c.text)), image, error))
            << error;
        const luasm::RunResult r = luasm::Run(image, "=t");
        EXPECT_NE(r.status, 0) << c.text;
        EXPECT_EQ(r.message, std::string("bad code in t ") + c.named) << c.text;
    }
    // A chunk the machine takes carries no stale rule into a later refusal.
    luasm::Bytes good;
    std::string error;
    ASSERT_TRUE(luasm::ImageOf(luasm::Bytes(kAdd, kAdd + std::strlen(kAdd)), good, error)) << error;
    // The previous cases left a broken rule behind. A good chunk run after them must succeed, with
    // nothing carried over from them.
    EXPECT_EQ(luasm::Run(good, "=t").status, 0);
    EXPECT_EQ(luasm::Load(good, "=t", error), 0);
}

// A handler: vars.y = msg.x + 1.
const char *kHandler = R"(function
  params 3
  const "x"
  const "y"
  const 1
  GETTABLE 3 1 K0
  ADD 3 3 K2
  SETTABLE 2 K1 3
end
)";

// A handler chunk's stored bytes, unpacked: one compressed block of the
// wrapped chunk (empty when the block is not one).
luasm::Bytes Unpacked(const luasm::HandlerChunk &h) {
    // The size is checked first, because reading the header of a shorter block would run past its
    // end.
    if (h.bytecode.size() < sizeof(LZHeader) ||
        !LZValidHeader(reinterpret_cast<const LZHeader *>(h.bytecode.data())))
        return {};
    luasm::Bytes image(h.image.size());
    // The output buffer has exactly the size of the expected image, and the unpacked length must
    // equal it. A block that gives more or less is answered as empty, which the callers treat as a
    // failure.
    if (LZDecompressBounded(h.bytecode.data(), static_cast<int>(h.bytecode.size()), image.data(),
                            static_cast<int>(image.size())) != static_cast<int>(image.size()))
        return {};
    return image;
}

// Calls the handler in `global` as the game does (nil, a table with x, an
// out table) and answers the out table's y; fails the test on an error.
double CallHandler(lua_State *L, const std::string &global, double x) {
    lua_pushstring(L, global.c_str());
    // A raw read, so the function must really have been stored by the chunk and not be supplied by
    // a metatable.
    lua_rawget(L, LUA_GLOBALSINDEX);
    EXPECT_TRUE(lua_isfunction(L, -1)) << global;
    lua_pushnil(L);
    lua_newtable(L);
    lua_pushstring(L, "x");
    lua_pushnumber(L, x);
    lua_rawset(L, -3);
    lua_newtable(L);
    // The call consumes its arguments, so a second reference to the out table is needed to read y
    // afterwards.
    lua_pushvalue(L, -1);
    // Five values have been pushed by now, so top - 4 is where the function stands. On an empty
    // stack the top is 5 and out is 1. Inserting the spare reference there moves the function and
    // its three arguments up by one, and after the call the table is left at out.
    const int out = lua_gettop(L) - 4;
    lua_insert(L, out);
    if (lua_pcall(L, 3, 0, 0) != 0) {
        // The failure is recorded and 0 is returned, because a function that returns a value
        // cannot use the fatal assertions.
        ADD_FAILURE() << lua_tostring(L, -1);
        return 0;
    }
    lua_pushstring(L, "y");
    lua_rawget(L, out);
    // The out table and y remain on the stack. The tests close the heap straight after, so nothing
    // removes them.
    return lua_tonumber(L, -1);
}

TEST(Luasm, HandlersAreWrappedToDefineTheirGlobal) {
    TestSupport::TempDir data("tw_handlers");
    TestSupport::TempDir out("tw_handlers_out");
    data.Write("gameplay/scripts/on_timer.luas", kHandler);
    // Below the handlers' folder a script is an ordinary one.
    data.Write("gameplay/scripts/lib/plain.luas", kAdd);
    std::vector<luasm::HandlerChunk> handlers;
    std::string error;
    // Two scripts are assembled but only one becomes a handler chunk: the one directly in the
    // handlers' folder.
    ASSERT_EQ(luasm::AssembleScripts(data.path, out.path, error, &handlers), 2) << error;
    ASSERT_EQ(handlers.size(), 1u);
    const luasm::HandlerChunk &h = handlers[0];
    EXPECT_EQ(h.name, "on_timer");
    EXPECT_EQ(h.key, Attrib::StringToKey("on_timer"));
    std::ostringstream global;
    // The global is "h_" followed by the key as eight uppercase hex digits, padded with zeros: a
    // key of 0xAB would give h_000000AB. It is spelled out here so that the expected name does not
    // come from the code being tested.
    global << "h_" << std::uppercase << std::hex << std::setw(8) << std::setfill('0') << h.key;

    const luasm::Bytes image = Unpacked(h);
    ASSERT_FALSE(image.empty()) << "one compressed block";
    EXPECT_EQ(image, h.image);

    // Running it defines the global and returns nothing; the function is
    // the handler's own.
    LuaHeap heap;
    lua_State *L = heap.Open();
    ASSERT_NE(L, nullptr);
    ASSERT_EQ(luaL_loadbuffer(L, reinterpret_cast<const char *>(image.data()), image.size(), "Handler"), 0);
    // Asks for all results, so that a value returned by the wrapper would show in the stack count
    // below.
    ASSERT_EQ(lua_pcall(L, 0, LUA_MULTRET, 0), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    // The script adds 1 to msg.x, so 41 gives 42 only if the wrapped function is the script's own.
    EXPECT_EQ(CallHandler(L, global.str(), 41), 42);
    heap.Close(L);
    EXPECT_TRUE(std::filesystem::exists(out.path + "/gameplay/scripts/on_timer.luac"));
    EXPECT_TRUE(std::filesystem::exists(out.path + "/gameplay/scripts/lib/plain.luac"));
}

// Handlers sharing a script: each chunk defines the global of its own
// handler and runs the script's function.
TEST(Luasm, AHandlersScriptIsSharedUnderAnotherHandlersName) {
    TestSupport::TempDir data("tw_handlers");
    TestSupport::TempDir out("tw_handlers_out");
    data.Write("gameplay/scripts/on_timer.luas", kHandler);
    std::vector<luasm::HandlerChunk> handlers;
    std::string error;
    ASSERT_EQ(luasm::AssembleScripts(data.path, out.path, error, &handlers), 1) << error;
    ASSERT_EQ(handlers.size(), 1u);
    luasm::HandlerChunk shared;
    // The new chunk is made from the finished handler, without assembling the script again. Its
    // name and key follow the new handler, and so does the global it defines, which is why the
    // image has to differ.
    ASSERT_TRUE(luasm::ShareHandler(handlers[0], "other_timer", shared, error)) << error;
    EXPECT_EQ(shared.name, "other_timer");
    EXPECT_EQ(shared.key, Attrib::StringToKey("other_timer"));
    EXPECT_NE(shared.image, handlers[0].image);
    const luasm::Bytes image = Unpacked(shared);
    ASSERT_FALSE(image.empty()) << "one compressed block";
    EXPECT_EQ(image, shared.image);
    LuaHeap heap;
    lua_State *L = heap.Open();
    ASSERT_NE(L, nullptr);
    ASSERT_EQ(luaL_loadbuffer(L, reinterpret_cast<const char *>(image.data()), image.size(), "Shared"), 0);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
    // Only the sharing handler's global: the script's own is not defined.
    for (const auto &[key, defined] : {std::pair{shared.key, true}, std::pair{handlers[0].key, false}}) {
        // The raw read shows whether the chunk itself stored the global, for the new handler's key
        // and for the original's.
        lua_pushstring(L, luasm::HandlerGlobal(key).c_str());
        lua_rawget(L, LUA_GLOBALSINDEX);
        EXPECT_EQ(lua_isfunction(L, -1), defined) << luasm::HandlerGlobal(key);
        lua_pop(L, 1);
    }
    // The function behind the new global is still the script's: x = 1 gives y = 2.
    EXPECT_EQ(CallHandler(L, luasm::HandlerGlobal(shared.key), 1), 2);
    heap.Close(L);
}

TEST(Luasm, AHandlerThatCannotBeWrappedOrRunFailsTheBuild) {
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"function\n LOADK 0 K4\nend\n",
         "refused by the machine: bad code in gameplay/scripts/h.luas (instruction 0 "
         "(LOADK 0 K4) of the function at line 0: constant Bx beyond the function's "
         "constants)"},
        {"function\n nups 1\n GETUPVAL 0 0\nend\n", "a handler's function cannot have upvalues"},
        {"function\n LOADK 0 K0\n", "line 2: missing \"end\""},
    };
    for (const Case &c : cases) {
        // New folders for each case, so that neither the script nor any output of an earlier case
        // can affect the next.
        TestSupport::TempDir data("tw_handlers");
        TestSupport::TempDir out("tw_handlers_out");
        data.Write("gameplay/scripts/h.luas", c.text);
        std::vector<luasm::HandlerChunk> handlers;
        std::string error;
        // The cases fail at three points: the machine refuses the code, the wrapping refuses a
        // function with upvalues, and the text cannot be parsed. Each one must answer -1 and name
        // the script.
        EXPECT_EQ(luasm::AssembleScripts(data.path, out.path, error, &handlers), -1) << c.text;
        EXPECT_EQ(error, data.path + "/gameplay/scripts/h.luas: " + c.message) << c.text;
    }
}

} // namespace
