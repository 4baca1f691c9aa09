// The library's public records, the allocation hooks and the block count of
// a save directory.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ovurmemcard/source/lib/cmn/OvurmcIface.hpp"
#include "ovurmemcard/source/lib/ps2/BlockCalculator.hpp"

namespace {

using namespace OvurmcIface;

TEST(PublicRecords, DefaultsAndTitles) {
    // A record that has not been filled in reads as corrupted or unknown, not as good.
    EXPECT_EQ(EntryInfo().mStatus, STATUS_ENTRY_CORRUPTED);
    EXPECT_TRUE(XboxSaveInfo().mIsTransferable);
    const CardInfo card;
    EXPECT_EQ(card.mCardId, CARD_UNKNOWN);
    EXPECT_EQ(card.mStatus, STATUS_UNKNOWN);
    const BootupCheckResults results;
    EXPECT_EQ(results.mFirstGoodCard, CARD_UNKNOWN);
    EXPECT_FALSE(results.mEntryFound);
    const SaveInfo info;
    EXPECT_EQ(info.mPs2Info.mIconSysData, nullptr);
    EXPECT_EQ(info.mBodySize, 0u);

    // Exactly 32 characters, the longest title that fits; the unit at index 32 must still hold the
    // terminator.
    const char16_t title32[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    const GameInfo game(title32, "SLUS-12345-EXTRA", true, false);
    EXPECT_EQ(game.mGameTitle[31], u'5');
    EXPECT_EQ(game.mGameTitle[32], 0);
    // Title ids are cut to 12 characters.
    EXPECT_STREQ(game.mTitleId, "SLUS-12345-E");
    EXPECT_TRUE(game.mMultipleSaveTypesUsed);
    // With 36 characters the title is cut at 32, and a null title id is accepted.
    const GameInfo longer(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", nullptr, false, true);
    EXPECT_EQ(longer.mGameTitle[32], 0);
}

// Asked with true, a default title counts as alternate unless it has both NAME_ENTRY and
// FORMAT_LAYER2. Asked with false, name and format do not matter, while TITLE_ALTERNATE still
// counts.
TEST(PublicRecords, AlternateTitles) {
    TitleInfo title;
    title.Init(TITLE_DEFAULT, "SLES-00001", NAME_ENTRY, FORMAT_LAYER2);
    EXPECT_FALSE(title.IsAlternate(true));
    title.Init(TITLE_DEFAULT, "SLES-00001", NAME_ENTRY, FORMAT_RAW);
    EXPECT_TRUE(title.IsAlternate(true));
    title.Init(TITLE_DEFAULT, "SLES-00001", NAME_FILE, FORMAT_LAYER2);
    EXPECT_TRUE(title.IsAlternate(true));
    EXPECT_FALSE(title.IsAlternate(false));
    title.Init(TITLE_ALTERNATE, "ABCDEFGHIJKLMNOP", NAME_ENTRY, FORMAT_LAYER2);
    EXPECT_TRUE(title.IsAlternate(false));
    // Compares exactly 12 characters by length, so the check does not depend on a terminator after
    // them.
    EXPECT_EQ(std::string(title.mTitleId, 12), "ABCDEFGHIJKL");
}

// An allocator that serves requests from the global heap and notes each size and tag, so a test
// can see what the hooks pass on.
class TagRecorder : public Qiv::Allocator::IAllocator {
public:
    void *Alloc(size_t size, const Qiv::Allocator::TagValuePair *tags) override {
        mSizes.push_back(size);
        // The tags form a linked list ended by null, and their order is kept in mTags.
        for (const Qiv::Allocator::TagValuePair *t = tags; t; t = t->mNext)
            mTags.push_back(t->mTag);
        return ::operator new(size);
    }
    void Free(void *p, size_t size) override {
        mFreed.push_back(size);
        ::operator delete(p);
    }
    // The count is fixed because the recorder is a local object of the test and must not be
    // deleted by a release.
    int AddRef() override { return 1; }
    int Release() override { return 0; }
    std::vector<size_t> mSizes, mFreed;
    std::vector<uint32_t> mTags;
};

TEST(AllocationHooks, AlignmentThenNameThroughTheInstalledAllocator) {
    Qiv::Allocator::IAllocator *saved = Ovurmc::GetMemAllocator();
    TagRecorder recorder;
    Ovurmc::SetMemAllocator(&recorder);
    // Zero alignment arguments and a null name still have to produce both tags, the alignment
    // first.
    void *block = Ovurmc::AllocateMemSize(nullptr, 48, 0, 0, 0);
    ASSERT_NE(block, nullptr);
    Ovurmc::FreeMemSize(block, 48);
    Ovurmc::SetMemAllocator(saved);
    EXPECT_EQ(recorder.mSizes, std::vector<size_t>{48});
    EXPECT_EQ(recorder.mFreed, std::vector<size_t>{48});
    EXPECT_EQ(recorder.mTags,
              (std::vector<uint32_t>{Qiv::Allocator::ATT_ALIGNMENT, Qiv::Allocator::ATT_NAME}));
}

// The expected counts are the blocks of the contents plus one block for every two files, rounded
// up. In the first case 14 blocks and three files give 14 + 2 = 16; with the marker's place taken
// it is 13 blocks and two files, 13 + 1 = 14.
TEST(BlockCalculator, DirectoriesIconsMarkerAndDataFiles) {
    using namespace Ovurmc;
    char dirName[] = "BASLUS-21493TWAY";
    // Differs from the directory name only in case, which still counts as the same name.
    char sameName[] = "baslus-21493tway";
    char otherName[] = "BASLUS-21493TWAY.DAT";
    DirectoryInfo dir{};
    dir.directoryName = dirName;
    // Less than one cluster, so the icon data takes a single block.
    dir.iconSysDataSize = 964;
    struct Case {
        bool withDirectory;
        char *file;
        int size;
        uint32_t expected;
    };
    const Case cases[] = {
        {true, otherName, 10240, 16}, // 2 + 1 + 1 + 10 blocks, three files
        {true, sameName, 10240, 14},  // the data file takes the marker's place
        {true, otherName, 0, 6},      // 2 + 1 + 1 blocks, three files
        {false, otherName, 1025, 3},  // two blocks, one file
    };
    BlockCalculatorImp calc;
    calc.SetBlockSize(PS2_CLUSTER_SIZE);
    const CardID card{0, 0};
    for (const Case &c : cases) {
        // A null directory leaves just the data file: 1025 bytes round up to two blocks, and its
        // one file adds a third.
        const FileInfo file{c.file, c.size, c.withDirectory ? &dir : nullptr};
        EXPECT_EQ(calc.CalculateBlockSize(card, file), c.expected) << c.file << " " << c.size;
    }
    // A calculator without a block size counts files only.
    BlockCalculatorImp fresh;
    // With no block size set the 4096 bytes add nothing, and the result is the one block for the
    // file.
    const FileInfo file{otherName, 4096, nullptr};
    EXPECT_EQ(fresh.CalculateBlockSize(card, file), 1u);
}

} // namespace
