// The choices each list option offers: the builder chosen by identifier,
// its order and values, the split-screen camera list, and identifiers
// without a builder.

#include "Database/DAL/DALOptionListsTable.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/DAL/DALOptionsCommands.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Support/DALSupport.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sends the list command with an empty list and returns the item values in list order. An
// identifier without a builder adds nothing, so it comes back as an empty vector.
std::vector<float> Values(int id) {
    FETreeOptionItemList list;
    DALOptionsCommands::GetOptionList command(id, 0.0f, &list);
    gTheDALManager.HandleCommand(&command, -1);
    std::vector<float> v;
    for (FETreeOptionItem *i : list)
        v.push_back(i->mValue);
    return v;
}

class OptionLists : public ::testing::Test {
protected:
    void SetUp() override { DALTest::EnsureOptions(); }
    // The split-screen flag is global to the data layer, so it is cleared here to keep one test's
    // setting out of the next.
    void TearDown() override { DALTest::ClearInt(INT_IS_SPLIT_SCREEN); }
};

TEST_F(OptionLists, EachIdentifierGetsItsBuildersChoicesInOrder) {
    struct Case {
        int id;
        std::vector<float> values;
    };
    // Vectors are compared element by element, so a builder offering the right choices in another
    // order fails too.
    const Case cases[] = {
        {5102, {0, 1, 2}},                       // transmission
        {5116, {0, 1, 2}}, {5103, {2, 3, 1, 0}}, // camera: close, far, hood, bumper
        {5047, {1, 0}},                          // autosave: on, off
        {5051, {0, 1}},                          // names above: off, on
        {5135, {1, 0}},                          // units
        {5042, {0, 1, 2}},                       // assist level
        {5066, {0, 1}},                          // music type
        {5009, {1, 3}},                          // audio quality
        {5081, {}},                              // anti-aliasing has none
        {5015, {}},                              // a slider has no list
        {-3, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Values(c.id), c.values) << c.id;
}

TEST_F(OptionLists, InSplitScreenTheCameraListLosesTheHoodView) {
    DALTest::SetInt(INT_IS_SPLIT_SCREEN, 1);
    EXPECT_EQ(Values(5108), (std::vector<float>{2, 3, 0}));
    // A stored 0 brings value 1 back between 3 and 0, so the flag's value decides, not its mere
    // presence.
    DALTest::SetInt(INT_IS_SPLIT_SCREEN, 0);
    EXPECT_EQ(Values(5108), (std::vector<float>{2, 3, 1, 0}));
}

TEST_F(OptionLists, ChoicesAreAppendedWithTheirTextsAndTheTablesIdentifiersAreUnique) {
    FETreeOptionItemList list;
    // An item placed beforehand shows that the command appends and does not clear: one kept item
    // plus on and off makes three.
    list.AddTail(new FETreeOptionItem("kept", 9.0f));
    DALOptionsCommands::GetOptionList command(DAL_OPTIONS_AUTOSAVE_ON, 1.0f, &list);
    gTheDALManager.HandleCommand(&command, -1);
    // Fatal on purpose, because the lines below follow the head and next pointers.
    ASSERT_EQ(list.CountElements(), 3);
    EXPECT_STREQ(list.GetHead()->mpOption, "kept");
    FETreeOptionItem *on = list.GetHead()->GetNext();
    EXPECT_STREQ(on->mpOption, Localize::GetLocalizedString(0x417B2604u));
    DALOptionsCommands::GetOptionList nowhere(DAL_OPTIONS_AUTOSAVE_ON, 1.0f, nullptr);
    gTheDALManager.HandleCommand(&nowhere, -1); // no list: nothing happens

    std::vector<int> seen;
    // Each identifier is compared with all those gathered before it, so a duplicate is found
    // within one builder as well as across two.
    for (const DALOptionsTables::OptionListBuilder &b : DALOptionsTables::kOptionListBuilders)
        for (int i = 0; i < b.mNumIds; ++i) {
            for (int s : seen)
                EXPECT_NE(s, b.mIds[i]) << b.mName;
            seen.push_back(b.mIds[i]);
        }
    // This pins the total over all builders. Adding or removing an identifier in the table means
    // changing this number as well.
    EXPECT_EQ(seen.size(), 53u);
}

} // namespace
