// The static option tree and its nodes: children in table order, parents,
// option nodes from the data layer, list choices and value texts, clones.

#include "Frontend/MenuScreens/Common/FETreeData.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies the mId values from head to tail, so that one vector comparison checks both which
// children a list holds and the order they stand in.
std::vector<int> Ids(FETreeDataList &list) {
    std::vector<int> ids;
    for (FETreeDataNode *n : list)
        ids.push_back(n->mId);
    return ids;
}

TEST(FETreeDataTest, ChildrenComeInTableOrderAndALeafHasNone) {
    FETreeDataList list;
    // The same list goes through the three GetChildren calls without being emptied, so the counts
    // add up: 7 children here, still 7 after the leaf, and 11 once the 4 children of the main root
    // are appended.
    FETreeData::GetChildren(FEOPTION_OPTIONS, &list);
    const std::vector<int> expected = {FEOPTION_OPTIONS_AUDIO,     FEOPTION_OPTIONS_MEMORY_CARD,
                                       FEOPTION_OPTIONS_GAMEPLAY,  FEOPTION_OPTIONS_CONTROLS,
                                       FEOPTION_OPTIONS_INTERFACE, FEOPTION_OPTIONS_QIVTUNQ,
                                       FEOPTION_OPTIONS_CREDITS};
    EXPECT_EQ(Ids(list), expected);
    FETreeData::GetChildren(FEOPTION_CAREER_STATS_EVENT, &list);
    EXPECT_EQ(list.CountElements(), 7) << "a leaf appends nothing";
    FETreeData::GetChildren(FEOPTION_MAIN_ROOT, &list);
    EXPECT_EQ(list.CountElements(), 11) << "children are appended";
    EXPECT_FALSE(FETreeData::IsOptionsList(&list));
}

TEST(FETreeDataTest, TheTableHoldsItsRowsAndParentsComeFromTheFirstRow) {
    int kinds[3] = {};
    for (const FETreeDatum &row : FETreeDataTable) {
        // These two checks must come before the increment below: mParam1 is used as an index into
        // the three counters, and a value outside 0 to 2 would write past the array.
        ASSERT_GE(row.mParam1, 0);
        ASSERT_LE(row.mParam1, 2);
        ++kinds[row.mParam1];
        EXPECT_EQ(row.mParam1 != 0, row.mData != 0) << row.mId;
    }
    // The total fixes the remaining kind as well: 208 - 7 - 33 leaves 168 rows with mParam1 0,
    // which are the rows whose mData is 0.
    EXPECT_EQ(kinds[0] + kinds[1] + kinds[2], 208);
    EXPECT_EQ(kinds[1], 7);
    EXPECT_EQ(kinds[2], 33);
    EXPECT_EQ(FETreeData::GetParentID(FEOPTION_HUB_RACE), FEOPTION_HUB_ROOT);
    // This id is also a child of FEOPTION_OPTIONS, as the first test shows, so it has more than
    // one row. The parent search stops at the first match, and moving rows in the table would
    // change the answer.
    EXPECT_EQ(FETreeData::GetParentID(FEOPTION_OPTIONS_AUDIO), FEOPTION_PAUSE_OPTIONS) << "its first row";
    EXPECT_EQ(FETreeData::GetParentID(FEOPTION_MAIN_ROOT), FEOPTION_NULL);
    EXPECT_EQ(FETreeData::GetDataNode(FEOPTION_MAIN_ROOT), nullptr);
    FETreeDataNode *career = FETreeData::GetDataNode(FEOPTION_CAREER);
    ASSERT_NE(career, nullptr);
    EXPECT_EQ(career->mType, FETreeDataNode::STANDARD);
    EXPECT_NE(career->mpLabel, nullptr);
    // GetDataNode hands out a new node that belongs to the caller, unlike the nodes GetChildren
    // puts into a list.
    delete career;
}

TEST(FETreeDataTest, SliderNodesReadTheirRangeAndOneSliderMakesAnOptionsList) {
    FETreeDataList audio;
    FETreeData::GetChildren(FEOPTION_OPTIONS_AUDIO, &audio);
    ASSERT_EQ(audio.CountElements(), 7);
    FETreeDataNode *first = audio.GetHead();
    // The type is asserted before the static_cast, because reading mMin through the wrong node
    // type would be undefined.
    ASSERT_EQ(first->mType, FETreeDataNode::SLIDER);
    const auto *slider = static_cast<FETreeSliderDataNode *>(first);
    EXPECT_FLOAT_EQ(slider->mMin, 0.0f);
    EXPECT_FLOAT_EQ(slider->mMax, 1.0f);
    EXPECT_FLOAT_EQ(slider->mIncVal, 0.05f);
    EXPECT_EQ(slider->mData, 5015);
    EXPECT_TRUE(FETreeData::IsOptionsList(&audio));

    FETreeDataList one;
    // A clone is added so that the original stays linked in the audio list. The cast below relies
    // on the clone being a slider node too.
    one.AddTail(FETreeDataNodeFactory::CloneDataNode(first));
    EXPECT_TRUE(FETreeData::IsOptionsList(&one));
    const auto *clone = static_cast<FETreeSliderDataNode *>(one.GetHead());
    EXPECT_FLOAT_EQ(clone->mIncVal, 0.05f);
    EXPECT_NE(clone->mpLabel, first->mpLabel) << "the clone owns its copy";
    FETreeDataList empty;
    EXPECT_FALSE(FETreeData::IsOptionsList(&empty));
}

TEST(FETreeDataTest, AListValueMatchingNoChoiceHasNoValueText) {
    FETreeOptionItemList choices;
    choices.AddTail(new FETreeOptionItem("Off", 0.0f));
    choices.AddTail(new FETreeOptionItem("On", 1.0f));
    // The value picks the text by comparison with the choices: 1.0 equals the value of the second
    // one and gives "On", while 7.0 further down equals neither and leaves the text null.
    FETreeListDataNode on(FEOPTION_MINIMAP, "Map", 5054, 1.0f, &choices, 0);
    ASSERT_NE(on.mpStringVal, nullptr);
    EXPECT_STREQ(on.mpStringVal, "On");
    EXPECT_EQ(on.mOptions.CountElements(), 2);
    EXPECT_NE(on.mOptions.GetHead()->mpOption, choices.GetHead()->mpOption) << "choices are copied";
    FETreeListDataNode none(FEOPTION_MINIMAP, "Map", 5054, 7.0f, &choices, 0);
    EXPECT_EQ(none.mpStringVal, nullptr);
    FETreeDataNode *clone = FETreeDataNodeFactory::CloneDataNode(&on);
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->mpStringVal, "On");
    delete clone;
    // A plain clone carries neither value text nor value.
    FETreeDataNode plain(1, "x", 0, FETreeDataNode::STANDARD, 3.0f, "v", 0);
    FETreeDataNode *p = FETreeDataNodeFactory::CloneDataNode(&plain);
    EXPECT_EQ(p->mpStringVal, nullptr);
    EXPECT_FLOAT_EQ(p->mValue, 0.0f);
    delete p;
    // A null text keeps the copy.
    plain.CopyLabel(nullptr);
    EXPECT_STREQ(plain.mpLabel, "x");
}

} // namespace
