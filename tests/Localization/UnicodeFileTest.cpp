// UTF-16 text files: byte orders and marks, line ends, the last line's
// terminator, short files, and wrapping at spaces.

#include "Frontend/Localization/UnicodeFile.hpp"
#include "tools/lib/LanguageWriter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test builds a UTF-16 file in memory, loads it into a UnicodeFile and compares the lines it
// gives with the expected ones. LinesOf loads the bytes, wraps when a width is given, and hands
// the file to Lines, which walks from First through Next until null. The walk depends on that
// order, because First sets the position that Next moves on from.
std::vector<std::u16string> Lines(UnicodeFile &f) {
    std::vector<std::u16string> lines;
    for (const unsigned short *line = f.First(); line; line = f.Next()) {
        std::u16string s;
        for (const unsigned short *p = line; *p; ++p)
            s += static_cast<char16_t>(*p);
        lines.push_back(s);
    }
    return lines;
}

// A wrap of 0 skips LineWrap altogether. The result holds copies, so it outlives the local file
// object.
std::vector<std::u16string> LinesOf(const std::vector<uint8_t> &bytes, int wrap = 0) {
    UnicodeFile f;
    EXPECT_TRUE(f.LoadFromMemory(bytes.data(), static_cast<int>(bytes.size()), "test"));
    if (wrap > 0)
        f.LineWrap(wrap);
    return Lines(f);
}

TEST(UnicodeFile, EitherByteOrderWithAMarkReadsTheSameLines) {
    const std::u16string text = u"Credits\r\nПрограмма\nend";
    const std::vector<std::u16string> expected = {u"Credits", u"Программа", u"end"};
    for (bool big : {false, true})
        for (bool mark : {true, false}) {
            // Without a mark only this machine's order reads right.
            if (big && !mark)
                continue;
            EXPECT_EQ(LinesOf(LanguageWriter::Utf16File(text, big, mark)), expected) << big << mark;
        }
}

TEST(UnicodeFile, LineEndsOfAnyKindGiveNoEmptyLinesButTheFirst) {
    struct Case {
        std::u16string text;
        std::vector<std::u16string> lines;
    } cases[] = {
        {u"a\r\nb\r\n", {u"a", u"b"}},
        {u"a\n\n\r\rb", {u"a", u"b"}},
        {u"\r\nfirst empty", {u"", u"first empty"}},
        {u"last", {u"last"}},
        {u"x", {u"x"}},
        {u"\n\n", {u""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LinesOf(LanguageWriter::Utf16File(c.text, false, true)), c.lines);
}

TEST(UnicodeFile, TheLastCharacterStaysAndShortFilesHoldNoLines) {
    // The file's last character is not taken for the terminator.
    EXPECT_EQ(LinesOf(LanguageWriter::Utf16File(u"abc", false, false)), std::vector<std::u16string>{u"abc"});
    for (size_t size : {0u, 1u}) {
        std::vector<uint8_t> bytes(size, 'a');
        UnicodeFile f;
        EXPECT_TRUE(f.LoadFromMemory(bytes.data(), static_cast<int>(size), "short"));
        EXPECT_EQ(f.First(), nullptr) << size;
        EXPECT_EQ(f.Next(), nullptr) << size;
    }
    // A mark alone, and half a character after the text.
    EXPECT_TRUE(LinesOf(LanguageWriter::Utf16File(u"", false, true)).empty());
    // The mark and two characters take six bytes, so the pushed byte is the seventh and pairs with
    // nothing. It must not turn into a third character.
    std::vector<uint8_t> odd = LanguageWriter::Utf16File(u"ab", false, true);
    odd.push_back('z');
    EXPECT_EQ(LinesOf(odd), std::vector<std::u16string>{u"ab"});
}

TEST(UnicodeFile, NothingLoadedHasNoLines) {
    UnicodeFile f;
    EXPECT_EQ(f.First(), nullptr);
    EXPECT_EQ(f.Next(), nullptr);
    f.LineWrap(5);
    EXPECT_FALSE(f.Load("no such file"));
    EXPECT_EQ(f.First(), nullptr);
    const std::vector<uint8_t> bytes = LanguageWriter::Utf16File(u"a\nb", false, true);
    ASSERT_TRUE(f.LoadFromMemory(bytes.data(), static_cast<int>(bytes.size()), "t"));
    // Loading alone sets no position, so Next has nothing to continue from until First is called.
    EXPECT_EQ(f.Next(), nullptr) << "before First";
    f.Unload();
    EXPECT_EQ(f.First(), nullptr);
}

// A line as long as the width is already cut: at 5, "bb cc" has five characters and becomes two
// lines. A word longer than the width stays whole up to the next space, and a run of spaces at a
// cut vanishes. A leading space is no place to cut, so " lead" keeps it.
TEST(UnicodeFile, LongLinesWrapAtSpaces) {
    struct Case {
        std::u16string text;
        int width;
        std::vector<std::u16string> lines;
    } cases[] = {
        {u"aaa bbb ccc", 5, {u"aaa", u"bbb", u"ccc"}},
        {u"aaa bb cc dd", 5, {u"aaa", u"bb", u"cc", u"dd"}},
        {u"abcdefghij klm", 5, {u"abcdefghij", u"klm"}},
        {u"aaa    bbb", 5, {u"aaa", u"bbb"}},
        {u"short", 45, {u"short"}},
        // A piece as long as the width is cut again when it is visited.
        {u"one two\nthree four five", 9, {u"one two", u"three", u"four", u"five"}},
        {u" lead space", 4, {u" lead", u"space"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LinesOf(LanguageWriter::Utf16File(c.text, false, true), c.width), c.lines)
            << std::string(c.text.begin(), c.text.end()) << " at " << c.width;
}

} // namespace
