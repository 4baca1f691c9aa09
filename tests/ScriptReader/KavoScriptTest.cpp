/*
 * Feeds small scripts to KavoScript and checks the words, typed values, line numbers and error
 * texts that come back. Text arrives in two ways: Open hands it straight to Init, while the
 * include tests fill gFiles and let the constructor or InitFromFile fetch it through
 * KavoScriptGetFile, which the fixture points at GetTestFile. Errors land in gErrors once a test
 * has set RecordError as the script's ErrorFunction. Reading moves a cursor, so a command has to
 * be fetched before its arguments, and each value read shifts what the next getter returns.
 */
#include "Nokra/KavoScript.hpp"

#include "Nokra/bMemory.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>
#include <map>
#include <string>
#include <vector>

namespace {

// Script files served from memory, as the file layer would serve them.
std::map<std::string, std::string> gFiles;

// Stands in for the file layer. An unknown name returns null and leaves the size untouched, which
// is how the tests make a file missing. The buffer is a new bMalloc block that is not kept or
// freed here, so it passes to the caller.
void *GetTestFile(const char *name, int *size, int) {
    auto it = gFiles.find(name);
    if (it == gFiles.end())
        return nullptr;
    *size = static_cast<int>(it->second.size());
    // An empty file still asks for one byte, so the allocation is never of size zero.
    void *p = bMalloc(*size > 0 ? *size : 1, 0);
    std::memcpy(p, it->second.data(), it->second.size());
    return p;
}

std::vector<std::string> gErrors;
// Returns to the script instead of stopping the program, so a test can provoke several errors and
// go on reading. The text is stored as a string of its own, so a later error cannot change an
// earlier entry.
void RecordError(const char *text) {
    gErrors.push_back(text);
}

class KavoScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        gFiles.clear();
        gErrors.clear();
        // The hook is a global shared by the whole test program, so TearDown clears it again.
        KavoScriptGetFile = GetTestFile;
    }
    void TearDown() override { KavoScriptGetFile = nullptr; }

    // A script on the text, reporting errors into gErrors.
    static void Open(KavoScript &s, const std::string &text, const char *name = "test.txt") {
        // Set before Init, so that an error raised while the text is being opened is recorded too.
        // Callers often pass a literal, which makes the text a temporary that ends with this call;
        // their later reads rely on Init having taken what it needs.
        s.ErrorFunction = RecordError;
        s.Init(name, text.data(), static_cast<int>(text.size()));
    }

    // Every command with its arguments, as "CMD: a b".
    static std::vector<std::string> Words(KavoScript &s) {
        std::vector<std::string> out;
        // Starts from the top wherever the cursor was, so the list covers the whole script.
        s.Rewind();
        while (const char *c = s.GetNextCommand()) {
            std::string line = c;
            // Null ends the arguments of one command, while an empty quoted argument is a non-null
            // empty string and shows as []. That is how the "cmd: \"\" end" case tells the two
            // apart.
            while (const char *a = s.GetNextArgument())
                line += std::string(" [") + a + "]";
            out.push_back(line);
        }
        return out;
    }
};

// Outside quotes, blanks, commas and equals signs separate words, and a word ending in a colon is
// a command, given back in upper case. Words ahead of the first command are dropped. Two slashes
// open a comment only at the start of a word, so a//b stays whole. Inside quotes a doubled quote
// stands for one.
TEST_F(KavoScriptTest, SplitsCommandsArgumentsAndComments) {
    struct Case {
        const char *Text;
        std::vector<std::string> Expect;
    } cases[] = {
        {"gear: 10, 20 // max", {"GEAR: [10] [20]"}},
        {"x: \"a b\"", {"X: [a b]"}},
        {"x: \"say \"\"hi\"\"\"", {"X: [say \"hi\"]"}},
        {"cmd: x=5", {"CMD: [x] [5]"}},
        {"cmd: \"\" end", {"CMD: [] [end]"}},
        {"cmd: a//b c", {"CMD: [a//b] [c]"}},
        {"// only a comment\n  first:\tone\r\nSecond: two,,three\n",
         {"FIRST: [one]", "SECOND: [two] [three]"}},
        {"loose words first: 1", {"FIRST: [1]"}},
        {"MiXed: \"quoted, = text\" tail:", {"MIXED: [quoted, = text]", "TAIL:"}},
        {"", {}},
        {"unterminated: \"no end", {"UNTERMINATED: [no end]"}},
    };
    for (const Case &c : cases) {
        KavoScript s;
        Open(s, c.Text);
        EXPECT_EQ(Words(s), c.Expect) << c.Text;
    }
    // Even the quote left open at the end of the text is accepted without an error.
    EXPECT_TRUE(gErrors.empty());
}

TEST_F(KavoScriptTest, ReadsTypedArguments) {
    KavoScript s;
    Open(s, "n: 0x1F -7 42 yes TRUE no False\n"
            "s: 40000 -32768 65535\n"
            "f: 1.5e2 -0.25 3\n");
    // With a name, the call looks for that command whatever its case and returns the upper-case
    // spelling.
    ASSERT_STREQ(s.GetNextCommand("n:"), "N:");
    EXPECT_EQ(s.GetNextArgumentInt(), 31);
    EXPECT_EQ(s.GetNextArgumentInt(), -7);
    EXPECT_EQ(s.GetNextArgumentLong(), 42);
    EXPECT_EQ(s.GetNextArgumentInt(), 1);
    EXPECT_TRUE(s.GetNextArgumentBool());
    EXPECT_EQ(s.GetNextArgumentInt(), 0);
    EXPECT_EQ(s.GetNextArgumentInt(), 0);
    EXPECT_EQ(s.GetNextArgumentInt(), 0) << "a missing argument gives 0";
    ASSERT_STREQ(s.GetNextCommand(), "S:");
    // Values up to 65535 are taken as 16 bits without an error and wrap: 40000 - 65536 = -25536,
    // and 65535 becomes -1.
    EXPECT_EQ(s.GetNextArgumentShort(), -25536);
    EXPECT_EQ(s.GetNextArgumentShort(), -32768);
    EXPECT_EQ(s.GetNextArgumentShort(), -1);
    ASSERT_STREQ(s.GetNextCommand(), "F:");
    // Takes three arguments in one call, so the float read after it finds none left and gives 0.
    bVector3 v = s.GetNextArgumentVector3();
    EXPECT_FLOAT_EQ(v.x, 150.0f);
    EXPECT_FLOAT_EQ(v.y, -0.25f);
    EXPECT_FLOAT_EQ(v.z, 3.0f);
    EXPECT_EQ(s.GetNextArgumentFloat(), 0.0f);
    EXPECT_TRUE(gErrors.empty());
}

TEST_F(KavoScriptTest, ReportsBadArgumentsWithTheirPosition) {
    KavoScript s;
    Open(s, "a: 1\nb: +7 70000\nc:\n");
    ASSERT_TRUE(s.GetNextCommand("b:"));
    // A leading plus is not accepted as part of a number. The bad word is still used up, so the
    // next getter sees 70000.
    EXPECT_EQ(s.GetNextArgumentInt(), 0);
    // 70000 is past 65535, so it is reported, yet the cut value 70000 - 65536 = 4464 is still
    // returned.
    EXPECT_EQ(s.GetNextArgumentShort(), static_cast<short>(70000));
    ASSERT_TRUE(s.GetNextCommand("c:"));
    EXPECT_EQ(s.GetNextArgumentString(), nullptr);
    ASSERT_EQ(gErrors.size(), 3u);
    EXPECT_EQ(gErrors[0], "Expected a number but found +7 in line 2 in test.txt\n");
    EXPECT_EQ(gErrors[1], "Parameter 70000 wouldn't fit into short in line 2 in test.txt\n");
    EXPECT_EQ(gErrors[2], "Not enough arguments in line 3 in test.txt\n");
    EXPECT_STREQ(s.GetError(), gErrors[2].c_str());
}

TEST_F(KavoScriptTest, FindsACommandArgumentFromAnyPosition) {
    KavoScript s;
    Open(s, "first: 1\nsecond: two 2\nthird: 3\n");
    // Moves to the last command first, so the lookups below have to find commands that lie behind
    // the cursor.
    s.GetNextCommand("third:");
    EXPECT_STREQ(s.GetCommandArgument("SECOND:"), "two");
    // The lookup leaves the cursor just after the argument it returned, so reading carries on with
    // the second one.
    EXPECT_EQ(s.GetNextArgumentInt(), 2);
    EXPECT_STREQ(s.GetCommandArgument("first:"), "1");
    EXPECT_EQ(s.GetCommandArgument("fourth:"), nullptr);
    ASSERT_EQ(gErrors.size(), 1u);
    // The message repeats the name as the caller wrote it, not in upper case.
    EXPECT_EQ(gErrors[0], "Could not find command fourth: in test.txt\n");
    // The argument is matched without regard to case too, and the cursor stays behind the match,
    // so 2 comes next.
    EXPECT_TRUE(s.FindCommandArgument("second:", "TWO", false));
    EXPECT_EQ(s.GetNextArgumentInt(), 2);
    EXPECT_FALSE(s.FindCommandArgument("second:", "three", false));
}

TEST_F(KavoScriptTest, PeeksAndPositions) {
    KavoScript s;
    Open(s, "a: 1 2\nb: 3\n");
    EXPECT_STREQ(s.GetPositionName(), "test.txt");
    EXPECT_STREQ(s.PeekNextCommand(), "A:");
    EXPECT_STREQ(s.GetNextCommand(), "A:");
    EXPECT_STREQ(s.PeekNextArgument(), "1");
    EXPECT_STREQ(s.GetNextArgument(), "1");
    // Saved between the two arguments of A, so going back must restore the command being read as
    // well as the place in the text.
    int at = s.GetPosition();
    EXPECT_STREQ(s.GetNextCommand(), "B:") << "skips the rest of A's arguments";
    EXPECT_EQ(s.GetLineNumber(), 2);
    s.SetPosition(at);
    EXPECT_STREQ(s.GetNextArgument(), "2");
    EXPECT_FALSE(s.IsAnotherArgument());
    EXPECT_EQ(s.GetNextArgument(), nullptr);
    // A position far past this short text reads as the end of the script.
    s.SetPosition(1000);
    EXPECT_EQ(s.GetNextCommand(), nullptr);
}

TEST_F(KavoScriptTest, CountsLinesOutsideWords) {
    KavoScript s;
    Open(s, "a: \"two\nlines\"\nb: x // c: not a command\n\n\nc: y");
    ASSERT_TRUE(s.GetNextCommand("b:"));
    EXPECT_EQ(s.GetLineNumber(), 2) << "the newline inside quotes is part of the word";
    ASSERT_TRUE(s.GetNextCommand("c:"));
    EXPECT_EQ(s.GetLineNumber(), 5);
    EXPECT_EQ(s.GetNextCommand(), nullptr);
}

// Both counts are above 65535, the most 16 bits can hold. A 16-bit argument count would turn 70000
// into 4464 and 65600 into 64, and the skip to the next command would then land among the
// arguments.
TEST_F(KavoScriptTest, JumpsOverManyArguments) {
    std::string text = "many:";
    for (int i = 0; i < 70000; i++)
        text += " 1";
    text += "\nlast: end\n";
    KavoScript s;
    Open(s, text);
    EXPECT_STREQ(s.GetNextCommand(), "MANY:");
    EXPECT_STREQ(s.GetNextCommand(), "LAST:");
    EXPECT_STREQ(s.GetNextArgument(), "end");
    s.Rewind();
    s.GetNextCommand();
    // Leaves 4400 arguments unread, so the skip starts from a cursor that is itself beyond 16
    // bits.
    for (int i = 0; i < 65600; i++)
        s.GetNextArgument();
    EXPECT_STREQ(s.GetNextCommand(), "LAST:");
}

TEST_F(KavoScriptTest, IncludesScriptsAtTheirPlace) {
    gFiles["main.txt"] = "a: 1\nincludescript: inc.txt\nb: 2\n";
    gFiles["inc.txt"] = "// included\ninner: x\nINCLUDESCRIPT: deep.txt\n";
    gFiles["deep.txt"] = "deepest: y\n";
    KavoScript s("main.txt", false);
    s.ErrorFunction = RecordError;
    EXPECT_EQ(s.NumFiles, 3);
    // The include command stays in the stream with its argument, the included file's commands
    // follow it directly, and then the outer file resumes. The lower-case spelling in main.txt
    // works as well.
    EXPECT_EQ(Words(s), (std::vector<std::string>{"A: [1]", "INCLUDESCRIPT: [inc.txt]", "INNER: [x]",
                                                  "INCLUDESCRIPT: [deep.txt]", "DEEPEST: [y]", "B: [2]"}));
    s.Rewind();
    s.GetNextCommand("deepest:");
    EXPECT_STREQ(s.GetPositionName(), "line 1 in deep.txt");
    s.GetNextCommand("inner:");
    s.Rewind();
    s.GetNextCommand("inner:");
    // Reads x, and the second call then runs out of arguments silently. Only GetNextArgumentString
    // reports the lack, so the error count is checked on both sides of it.
    s.GetNextArgument();
    s.GetNextArgument();
    EXPECT_EQ(gErrors.size(), 0u);
    EXPECT_STREQ(s.GetNextArgumentString(), nullptr);
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_EQ(gErrors[0], "Not enough arguments in line 2 in inc.txt\n");
}

TEST_F(KavoScriptTest, RefusesAFifthFile) {
    gFiles["main.txt"] = "a: 1\nINCLUDESCRIPT: f1\nb: 2\n";
    gFiles["f1"] = "c1: x INCLUDESCRIPT: f2";
    gFiles["f2"] = "c2: x INCLUDESCRIPT: f3";
    gFiles["f3"] = "c3: x INCLUDESCRIPT: f4";
    gFiles["f4"] = "c4: x";
    {
        // Entering the chain at f2 gives main, f2, f3 and f4, which is exactly the four files
        // allowed. Entering at f1 further down makes five.
        gFiles["main.txt"] = "a: 1\nINCLUDESCRIPT: f2\nb: 2\n";
        KavoScript four("main.txt", false);
        EXPECT_EQ(four.NumFiles, 4);
        EXPECT_TRUE(four.GetNextCommand("c4:"));
    }
    gFiles["main.txt"] = "a: 1\nINCLUDESCRIPT: f1\nb: 2\n";
    KavoScript s("main.txt", false);
    // The refusal drops the whole chain, not just the file that was too many: nothing of f1 is
    // left, and the error names the include in main.txt.
    EXPECT_EQ(s.NumFiles, 1);
    EXPECT_STREQ(s.GetError(), "Too many nested INCLUDESCRIPT commands at line 2 in main.txt\n");
    EXPECT_EQ(s.GetNextCommand("c1:"), nullptr);
    // The failed search for c1: has moved past b:, so the script is rewound before reading on.
    s.Rewind();
    EXPECT_STREQ(s.GetNextCommand("b:"), "B:");
    EXPECT_EQ(s.GetNextArgumentInt(), 2);
}

TEST_F(KavoScriptTest, MissingFileGivesAnEmptyScript) {
    // Passing true makes a refused include end the program, as the death test below shows, but a
    // missing file is only noted in GetError.
    KavoScript s("nowhere.txt", true);
    EXPECT_EQ(s.GetNextCommand(), nullptr);
    EXPECT_STREQ(s.GetName(), "nowhere.txt");
    EXPECT_NE(std::string(s.GetError()).find("nowhere.txt"), std::string::npos);
    // Without the file layer no file can be read at all.
    KavoScriptGetFile = nullptr;
    gFiles["there.txt"] = "a: 1";
    KavoScript t("there.txt", false);
    EXPECT_EQ(t.GetNextCommand(), nullptr);
}

TEST_F(KavoScriptTest, MissingIncludeIsEmpty) {
    gFiles["main.txt"] = "INCLUDESCRIPT: gone.txt\nafter: 1\n";
    KavoScript s("main.txt", false);
    // A file that cannot be read is no file of the script.
    EXPECT_EQ(s.NumFiles, 1);
    // The flag stands for the file limit alone; an include that could not be read does not set it.
    EXPECT_FALSE(s.IncludeRefused());
    EXPECT_STREQ(s.GetNextCommand("after:"), "AFTER:");
}

TEST_F(KavoScriptTest, UnreadableIncludesTakeNoPlaceAmongTheFiles) {
    // An included script with four includes of missing files, then one that exists.
    gFiles["main.txt"] = "INCLUDESCRIPT: inc.txt\nmain: 1\n";
    // If missing files counted, there.txt would be the seventh and be refused. Only main, inc and
    // there.txt count, which gives 3.
    gFiles["inc.txt"] = "INCLUDESCRIPT: a\nINCLUDESCRIPT: b\nINCLUDESCRIPT: c\nINCLUDESCRIPT: d\n"
                        "INCLUDESCRIPT: there.txt\ninc: 2\n";
    gFiles["there.txt"] = "there: 3\n";
    KavoScript s;
    s.ErrorFunction = RecordError;
    s.InitFromFile("main.txt");
    EXPECT_EQ(gErrors.size(), 0u);
    EXPECT_FALSE(s.IncludeRefused());
    EXPECT_EQ(s.NumFiles, 3);
    EXPECT_STREQ(s.GetNextCommand("there:"), "THERE:");
    EXPECT_EQ(s.GetNextArgumentInt(), 3);
    EXPECT_STREQ(s.GetNextCommand("main:"), "MAIN:");
}

TEST_F(KavoScriptTest, IncludedErrorsGoToTheOpenedScript) {
    // The included script's fourth include would be a fifth file, and the
    // included script then holds four files with nothing left for the main one.
    gFiles["main.txt"] = "first: 1\nINCLUDESCRIPT: inc.txt\nlast: 2\n";
    gFiles["inc.txt"] = "INCLUDESCRIPT: a\nINCLUDESCRIPT: b\n// three\nINCLUDESCRIPT: c\nINCLUDESCRIPT: d\n";
    for (const char *f : {"a", "b", "c", "d"})
        gFiles[f] = std::string(f) + ": x\n";
    KavoScript s;
    s.ErrorFunction = RecordError;
    s.InitFromFile("main.txt");
    EXPECT_EQ(gErrors,
              (std::vector<std::string>{"Too many nested INCLUDESCRIPT commands at line 5 in inc.txt\n",
                                        "Too many nested INCLUDESCRIPT commands at line 2 in main.txt\n"}));
    EXPECT_STREQ(s.GetError(), gErrors.back().c_str());
    EXPECT_TRUE(s.IncludeRefused());
    // What was refused is left out; the rest is read.
    EXPECT_EQ(s.NumFiles, 1);
    EXPECT_EQ(Words(s), (std::vector<std::string>{"FIRST: [1]", "INCLUDESCRIPT: [inc.txt]", "LAST: [2]"}));
    // One level less fits.
    gFiles["inc.txt"] = "INCLUDESCRIPT: a\nINCLUDESCRIPT: b\nINCLUDESCRIPT: missing\n";
    gErrors.clear();
    // Opening again on the same object must clear the earlier refusal. The files are now main,
    // inc, a and b, with the missing one not counted.
    s.InitFromFile("main.txt");
    EXPECT_TRUE(gErrors.empty());
    EXPECT_FALSE(s.IncludeRefused());
    EXPECT_EQ(s.NumFiles, 4);
}

TEST_F(KavoScriptTest, ErrorTextIsCutAndNamesAreBounded) {
    std::string longWord(400, 'q');
    std::string longName(200, 'n');
    KavoScript s;
    Open(s, "n: " + longWord, longName.c_str());
    EXPECT_EQ(std::strlen(s.FileTable[0].Filename), 79u);
    s.GetNextCommand();
    EXPECT_EQ(s.GetNextArgumentInt(), 0);
    ASSERT_EQ(gErrors.size(), 1u);
    // The fixed words take 28 characters and the bad word 400, so the cut at 255 falls inside the
    // word and the line and file name are lost.
    EXPECT_EQ(gErrors[0].size(), 255u);
    EXPECT_EQ(gErrors[0].substr(0, 30), "Expected a number but found qq");
}

TEST_F(KavoScriptTest, ASelfIncludingScriptIsReadWithoutItsIncludes) {
    gFiles["loop.txt"] = "again: 1\n\nINCLUDESCRIPT: loop.txt\n";
    KavoScript s;
    s.ErrorFunction = RecordError;
    s.InitFromFile("loop.txt");
    ASSERT_FALSE(gErrors.empty());
    // Each level reads the same file, so the text is the same however deep the refusal happens;
    // how many errors there are is left open.
    for (const std::string &e : gErrors)
        EXPECT_EQ(e, "Too many nested INCLUDESCRIPT commands at line 3 in loop.txt\n");
    EXPECT_TRUE(s.IncludeRefused());
    EXPECT_LE(s.NumFiles, KavoScript::MAX_FILES);
    s.Rewind();
    EXPECT_STREQ(s.GetNextCommand("again:"), "AGAIN:");
    // Without an error function the refusal is only recorded.
    KavoScript quiet("loop.txt", false);
    EXPECT_TRUE(quiet.IncludeRefused());
    EXPECT_STREQ(quiet.GetError(), "Too many nested INCLUDESCRIPT commands at line 3 in loop.txt\n");
}

// The default error function prints the error and stops the program; the
// console is standard output, the death test reads standard error.
TEST_F(KavoScriptTest, DefaultErrorFunctionStopsWithTheMessage) {
    gFiles["loop.txt"] = "again: INCLUDESCRIPT: loop.txt";
    // The block runs in a child process, so the exit ends only the child and the test run goes on.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            KavoScript s("loop.txt", true);
            (void)s;
        },
        ::testing::ExitedWithCode(1), "Too many nested INCLUDESCRIPT commands at line 1 in loop.txt");
    // Here opening succeeds and the stop comes from a later read, so the error function is shown
    // to act on reading errors as well as on refused includes.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            KavoScript s;
            s.ErrorFunction = KavoScript::DefaultErrorFunction;
            s.Init("x", "a:", 2);
            s.GetNextCommand();
            s.GetNextArgumentString();
        },
        ::testing::ExitedWithCode(1), "Not enough arguments in line 1 in x");
}

} // namespace
