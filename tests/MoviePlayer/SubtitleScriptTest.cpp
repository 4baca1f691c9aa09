// The subtitle script reader: keyword columns, rows copying the one before,
// numbers and justify names read within their cells.

#include "MovieTestSupport.hpp"

#include "MoviePlayer/RCMP/AvSubtitle.hpp"

namespace {

using RCMP::AV_SUBTITLE;

class SubtitleScript : public ::testing::Test {
protected:
    // The reader gets its memory through the player's hooks, so they must be in place before Read.
    void SetUp() override { MovieTest::UsePlayerHooks(); }
    // The text in an arena block of its exact length, with a guard byte
    // behind it that must not be read as part of it.
    void Read(const std::string &text) {
        mBlock.assign(text.begin(), text.end());
        // A digit makes an overrun visible: a number at the end of the text would take it in, so
        // that 12 became 127. The length given to Init leaves it out.
        mBlock.push_back('7');
        mArray.Init(mBlock.data(), static_cast<unsigned int>(text.size()));
    }
    // Held by the fixture, so the text outlives the call that parses it.
    std::vector<char> mBlock;
    RCMP::AV_SUBTITLE_ARRAY mArray;
};

TEST_F(SubtitleScript, ColumnsNameTheirFieldsAndRowsStartAsTheRowBefore) {
    // The second row leaves its FRAME cell empty. The justify names come in different cases on
    // purpose, as both must be recognised.
    Read("FRAME\tSTRINGID\tJUSTIFY_X\n10\t77\tleft\n\t78\tRIGHT\n");
    ASSERT_EQ(mArray.mNumberOfSubtitle, 2u);
    const AV_SUBTITLE &a = mArray.mSubTitle[0];
    EXPECT_EQ(a.mFrameNumber, 10u);
    EXPECT_EQ(a.mStrID, 77u);
    EXPECT_EQ(a.mJustifyX, AV_SUBTITLE::JUST_LEFT);
    // Everything else at its default.
    EXPECT_EQ(a.mPosX, 32);
    EXPECT_EQ(a.mPosY, 350);
    EXPECT_EQ(a.mWidth, 600u);
    EXPECT_EQ(a.mHeight, 50u);
    EXPECT_EQ(a.mJustifyY, AV_SUBTITLE::JUST_CENTER);
    EXPECT_EQ(a.mShapeIndex, 0u);
    EXPECT_EQ(a.mA, 255);
    EXPECT_EQ(a.mTexturePtr, nullptr);
    const AV_SUBTITLE &b = mArray.mSubTitle[1];
    EXPECT_EQ(b.mFrameNumber, 10u) << "an empty cell repeats the row before";
    EXPECT_EQ(b.mStrID, 78u);
    EXPECT_EQ(b.mJustifyX, AV_SUBTITLE::JUST_RIGHT);
}

TEST_F(SubtitleScript, CellsReadAsTheReaderDoes) {
    struct Case {
        const char *what;
        std::string text;
        int32_t posX;
        AV_SUBTITLE::JUSTIFY_ENUM justify;
        uint8_t r;
    };
    // 300 in a colour column is kept as 300 - 256 = 44. A number may have blanks and a plus sign
    // before it and ends at the first other character, so "  +12px" is 12. A cell that cannot be
    // read leaves the default: 32 for X, centre for the justify.
    const Case cases[] = {
        // "TEXT" holds an X: the column is X's.
        {"a keyword inside a word", "TEXT\tJUSTIFY_Y\tR\n-40\tbottom\t300\n", -40, AV_SUBTITLE::JUST_CENTER,
         44},
        {"a space before a name matches nothing", "X\tJUSTIFY_X\n5\t LEFT\n", 5, AV_SUBTITLE::JUST_CENTER,
         255},
        {"carriage returns", "X\tJUSTIFY_X\r\n6\tTop\r\n", 6, AV_SUBTITLE::JUST_TOP, 255},
        {"a number with a sign and a tail", "X\n  +12px\n", 12, AV_SUBTITLE::JUST_CENTER, 255},
        {"no digit keeps the value", "X\nabc\n", 32, AV_SUBTITLE::JUST_CENTER, 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Read(c.text);
        ASSERT_EQ(mArray.mNumberOfSubtitle, 1u);
        EXPECT_EQ(mArray.mSubTitle[0].mPosX, c.posX);
        // Only the first case has a JUSTIFY_Y column, and its expected value is the BOTTOM written
        // here; the other cases compare JUSTIFY_X with the table.
        EXPECT_EQ(c.text.find("JUSTIFY_Y") != std::string::npos ? mArray.mSubTitle[0].mJustifyY
                                                                : mArray.mSubTitle[0].mJustifyX,
                  c.text.find("JUSTIFY_Y") != std::string::npos ? AV_SUBTITLE::JUST_BOTTOM : c.justify);
        EXPECT_EQ(mArray.mSubTitle[0].mR, c.r) << "colours keep their low 8 bits";
    }
}

TEST_F(SubtitleScript, NumbersPastTheRangeGiveItsLimitAsStrtolDoes) {
    // The long limits keep their low 32 bits: LONG_MAX all ones, LONG_MIN none.
    const std::string many(40, '9');
    // Forty nines are past 64 bits and stop at the long limits, while the last two cells are those
    // limits exactly. Both ways must give the same low halves: 0x7FFFFFFFFFFFFFFF keeps
    // 0xFFFFFFFF, and 0x8000000000000000 keeps 0.
    Read("FRAME\tX\tY\tSTRINGID\n" + many + "\t-" + many + "\t-9223372036854775808\t9223372036854775807\n");
    ASSERT_EQ(mArray.mNumberOfSubtitle, 1u);
    const AV_SUBTITLE &a = mArray.mSubTitle[0];
    EXPECT_EQ(a.mFrameNumber, 0xFFFFFFFFu);
    EXPECT_EQ(a.mPosX, 0);
    EXPECT_EQ(a.mPosY, 0);
    EXPECT_EQ(a.mStrID, 0xFFFFFFFFu);
    // These fit in 64 bits but not in 32: -(2^32 + 1) keeps -1 and 2^32 + 2 keeps 2.
    Read("X\tY\n-4294967297\t4294967298\n");
    ASSERT_EQ(mArray.mNumberOfSubtitle, 1u);
    EXPECT_EQ(mArray.mSubTitle[0].mPosX, -1);
    EXPECT_EQ(mArray.mSubTitle[0].mPosY, 2);
}

int gAllocations = 0;
// Counts the call and passes it on to the real hook, so the reader still gets usable memory.
void *CountingAlloc(const char *name, int size, int alignment, int alignmentOffset, int memClass) {
    ++gAllocations;
    return RCMP_PlayerAllocAlign(name, size, alignment, alignmentOffset, memClass);
}

TEST_F(SubtitleScript, ATextWithoutKeywordsOrRowsGivesNoSubtitles) {
    rcmp_sys.AllocMemFunc = CountingAlloc;
    // Column names, unlike justify names, must be in capitals, so the second text has no known
    // column. The last has a column but no row.
    for (const char *text : {"", "frame\tstring\n1\t2\n", "\n\n", "FRAME\n"}) {
        SCOPED_TRACE(text);
        gAllocations = 0;
        Read(text);
        EXPECT_EQ(mArray.mNumberOfSubtitle, 0u);
        EXPECT_EQ(mArray.mSubTitle, nullptr);
        EXPECT_EQ(gAllocations, 0) << "nothing is allocated";
    }
    gAllocations = 0;
    Read("FRAME\n4\n");
    EXPECT_EQ(gAllocations, 1) << "one row takes one block";
    MovieTest::UsePlayerHooks();
    // A number that runs to the end of the text stops there.
    Read("FRAME\n1\n12");
    ASSERT_EQ(mArray.mNumberOfSubtitle, 1u);
    EXPECT_EQ(mArray.mSubTitle[0].mFrameNumber, 1u);
    // The only row has no newline, so no subtitle remains.
    Read("X\tFRAME\n\t123");
    EXPECT_EQ(mArray.mNumberOfSubtitle, 0u);
}

} // namespace
