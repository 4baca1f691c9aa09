// Engine strings: wide texts, dirty marking, labels and escape sequences.
#include "FEngTestSupport.hpp"

#include "FEng/FEString.hpp"
#include "FEng/FEStringTables.hpp"

#include <string>

namespace {

// The tests give strings known input and then read the public fields or the output buffer
// directly. Flags are set to zero by hand between steps, so a dirty bit found afterwards belongs
// to the latest call alone.
class FEStringTest : public FEngTest {};

// The returned vector must outlive the use of its data; a temporary lasts until the end of the
// statement that calls SetString. Where char is signed, a byte above 0x7F would widen to a
// negative short, so such text is written as a short array instead.
std::vector<short> Wide(const char *s) {
    std::vector<short> w(s, s + std::strlen(s));
    w.push_back(0);
    return w;
}

TEST_F(FEStringTest, SettingTextMarksDirtyOnlyOnChange) {
    FEString s;
    s.SetString(Wide("ABC").data());
    EXPECT_NE(s.Flags & FF_DirtyCode, 0u);
    s.Flags = 0;
    s.SetString(Wide("ABC").data());
    EXPECT_EQ(s.Flags & FF_DirtyCode, 0u);
    // The narrow overload compares with the stored wide text, so equal characters in the other
    // width count as no change.
    s.SetString("ABC");
    EXPECT_EQ(s.Flags & FF_DirtyCode, 0u);
    s.SetString(Wide("AB").data());
    EXPECT_NE(s.Flags & FF_DirtyCode, 0u);
    EXPECT_EQ(s.string.Length(), 2u);
    s.Flags = 0;
    // The casts choose the overload. Null is ignored by both: neither the text \"AB\" nor the
    // flags change.
    s.SetString(static_cast<const short *>(nullptr));
    s.SetString(static_cast<const char *>(nullptr));
    EXPECT_EQ(s.Flags, 0u);
    EXPECT_EQ(s.string.Length(), 2u);
    // Bytes above 0x7F compare as unsigned against the wide text.
    short high[] = {0xE9, 0};
    s.SetString(high);
    s.Flags = 0;
    // Read as a signed char the byte would be -23 instead of 233, and the unchanged text would be
    // marked dirty.
    s.SetString("\xE9");
    EXPECT_EQ(s.Flags & FF_DirtyCode, 0u);
}

TEST_F(FEStringTest, LabelsSetTheHashAndMarkDirty) {
    FEString s;
    s.SetLabel(nullptr);
    EXPECT_EQ(s.LabelHash, 0xFFFFFFFFu);
    EXPECT_NE(s.Flags & FF_DirtyCode, 0u);
    s.SetLabel("MM_QUICK_RACE");
    EXPECT_EQ(s.LabelHash, FEHashUpper("MM_QUICK_RACE"));
    FEString copy(s, false);
    EXPECT_STREQ(copy.pLabelName, "MM_QUICK_RACE");
    EXPECT_EQ(copy.LabelHash, s.LabelHash);
}

TEST_F(FEStringTest, ConvertFromSpecialWritesEscapesWithinTheBuffer) {
    // Each special character by its own code: its escape with the parameter.
    for (const FESpecialColorCharacter &sc : SpecialColorCharacters) {
        FEWideString w;
        // The code occupies the high byte and the parameter the low one, so or-ing in 7 gives the
        // character with parameter 7.
        short text[] = {static_cast<short>(sc.Code | 7), 0};
        w = text;
        char out[32];
        w.ConvertFromSpecial(out, sizeof out);
        EXPECT_EQ(std::string(out), std::string("\\") + sc.Name + "7\\") << sc.Name;
    }
    FEWideString w;
    // 0x8142 splits into control character 0x81, written as r, and parameter 0x42, written in
    // decimal as 66.
    short text[] = {'A', static_cast<short>(0x8142), 'B', 0};
    w = text;
    char out[64];
    w.ConvertFromSpecial(out, sizeof out);
    EXPECT_STREQ(out, "A\\r66\\B");
    // An odd parameter is kept (the control character is the high byte).
    short odd[] = {static_cast<short>(0x8143), 0};
    w = odd;
    w.ConvertFromSpecial(out, sizeof out);
    EXPECT_STREQ(out, "\\r67\\");
    // A high character that is no control character writes nothing.
    short none[] = {'x', static_cast<short>(0x9000), 'y', 0};
    w = none;
    w.ConvertFromSpecial(out, sizeof out);
    EXPECT_STREQ(out, "xy");
    // Bounded by the destination, always terminated.
    w = text;
    char small[5];
    // The filler makes a missing terminator visible. The full output has seven characters; five
    // bytes hold four of them and the zero, so the cut falls inside the escape.
    std::memset(small, 'Z', sizeof small);
    w.ConvertFromSpecial(small, sizeof small);
    EXPECT_EQ(std::strlen(small), 4u);
    EXPECT_STREQ(small, "A\\r6");
    char esc[16];
    GenerateEscapeSequence(esc, sizeof esc, "cset", 0);
    EXPECT_STREQ(esc, "\\cset0\\");
}

TEST_F(FEStringTest, CopyStringIsBoundedAndTerminated) {
    std::vector<short> src = Wide("HELLO");
    short dst[8];
    // The limit counts the terminator: 1 leaves room for the zero alone, which must overwrite this
    // Q, and 3 copies HE.
    dst[0] = 'Q';
    FEWideString::CopyString(dst, src.data(), 1);
    EXPECT_EQ(dst[0], 0);
    FEWideString::CopyString(dst, src.data(), 3);
    EXPECT_EQ(FEWideString::GetStringLength(dst), 2u);
    FEWideString::CopyString(dst, nullptr);
    EXPECT_EQ(dst[0], 0);
    // A null destination has no result to compare; the call only has to return.
    FEWideString::CopyString(nullptr, src.data(), 4);
    EXPECT_EQ(FEWideString::GetStringLength(nullptr), 0u);

    FEWideString w(src.data());
    EXPECT_EQ(w.mulBufferLength, 5u);
    // SetLength only grows the buffer: 3 leaves all five characters of HELLO, and 20 enlarges the
    // buffer without changing the text length.
    w.SetLength(3);
    EXPECT_EQ(w.Length(), 5u);
    w.SetLength(20);
    EXPECT_EQ(w.mulBufferLength, 20u);
    EXPECT_EQ(w.Length(), 5u);
    FEWideString copy(w);
    EXPECT_EQ(copy.Length(), 5u);
    EXPECT_NE(copy.mpsString, w.mpsString);
}

} // namespace
