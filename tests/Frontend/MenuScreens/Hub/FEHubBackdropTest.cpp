// The hub's picture backdrop on the sample package, and the hub root's
// rotation of its texture sets: sets fill IMAGE_1, IMAGE_2, IMAGE_1; the
// root names a set's tiles, shows a loaded set, unloads a late one, and
// rotates on every fade's end, pending or not.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"
#include "Support/DALSupport.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/MenuScreens/HubMap/FEHubBackdrop.hpp"
#include "Frontend/StateManagers/Hub/FEHubRootStateManager.hpp"
#include "Misc/Timer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Root = FESDHubRootStateManager;
constexpr const char *kPkg = "FEHubBackdrop.fng";

unsigned Tile(int set, int row, int column) {
    const FEImage *image =
        FE::Image::FindImage(kPkg, FEHashUpper(("IMAGE_" + std::to_string(set) + "_" + std::to_string(row) +
                                                "_" + std::to_string(column))
                                                   .c_str()));
    return image ? image->Handle : 0xDEADu;
}

class HubBackdropTest : public ::testing::Test {
protected:
    void SetUp() override {
        DALTest::EnsureMemcard();
        EventTest::Start();
        ASSERT_TRUE(mRig.AddSample("FEHubBackdrop.fng"));
        mPackage = mRig.Push(kPkg);
        ASSERT_NE(mPackage, nullptr);
        ASSERT_NE(FEHubBackdrop::spInstance, nullptr);
    }
    void TearDown() override {
        if (mPackage)
            mRig.Pop(mPackage);
        EventSys::Flush(0);
    }
    static std::vector<unsigned> Set(unsigned base) {
        std::vector<unsigned> v;
        for (unsigned i = 0; i < 8; ++i)
            v.push_back(base + i);
        return v;
    }
    Controls::Rig mRig;
    FEPackage *mPackage = nullptr;
};

TEST_F(HubBackdropTest, SetsFillImageOneThenTwoThenOneAndOnlyLaterSetsFade) {
    FEHubBackdrop *backdrop = FEHubBackdrop::spInstance;
    EXPECT_EQ(backdrop->GetCurImageIndex(), 0);
    std::vector<unsigned> a = Set(0x100), b = Set(0x200), c = Set(0x300);
    mRig.TakePackageMessages();
    backdrop->RefreshTexture(a.data(), 2, 4);
    for (int r = 1; r <= 2; ++r)
        for (int col = 1; col <= 4; ++col)
            EXPECT_EQ(Tile(1, r, col), a[(r - 1) * 4 + (col - 1)]) << r << col;
    EXPECT_NE(Tile(2, 1, 1), a[0]);
    EXPECT_TRUE(FE::Object::IsScriptSet(kPkg, FEHubBackdrop::kImage1, FEHubBackdrop::kShow));
    EXPECT_TRUE(FE::Object::IsScriptSet(kPkg, FEHubBackdrop::kImage2, FEHubBackdrop::kHide));
    EXPECT_EQ(backdrop->GetCurImageIndex(), 1) << "the first set counts as faded in at once";

    backdrop->RefreshTexture(b.data(), 2, 4);
    EXPECT_EQ(Tile(2, 2, 4), b[7]);
    EXPECT_EQ(Tile(1, 2, 4), a[7]);
    EXPECT_TRUE(FE::Object::IsScriptSet(kPkg, FEHubBackdrop::kImage2, FEHashUpper("FADE_IN")));
    EXPECT_TRUE(FE::Object::IsScriptSet(kPkg, FEHubBackdrop::kImage1, FEHashUpper("FADE_OUT")));
    // A refresh before the fade ends writes into the set fading in.
    backdrop->RefreshTexture(c.data(), 2, 4);
    EXPECT_EQ(Tile(2, 1, 1), c[0]);
    backdrop->NotificationMessage(FEHubBackdrop::kFadeComplete, nullptr, 0, 0);
    EXPECT_EQ(backdrop->GetCurImageIndex(), 0);
    backdrop->RefreshTexture(a.data(), 2, 4);
    EXPECT_EQ(Tile(1, 1, 2), a[1]) << "the third set fills IMAGE_1 again";
    EXPECT_TRUE(FE::Object::IsScriptSet(kPkg, FEHubBackdrop::kImage1, FEHashUpper("FADE_IN")));
    // Fewer columns leave the rest of a row as it was; rows stay four wide.
    backdrop->NotificationMessage(FEHubBackdrop::kFadeComplete, nullptr, 0, 0);
    std::vector<unsigned> d = Set(0x400);
    backdrop->RefreshTexture(d.data(), 2, 2);
    EXPECT_EQ(Tile(2, 2, 1), d[4]);
    EXPECT_EQ(Tile(2, 2, 3), c[6]);
}

TEST_F(HubBackdropTest, TheRootNamesItsSetsShowsALoadedSetUnloadsALateOneAndRotatesOnEveryFade) {
    unsigned names[Root::kTextures];
    Root::SetHashes(7, 2, names);
    EXPECT_EQ(names[0], FEHashUpper("HUB_7_2_1_1"));
    EXPECT_EQ(names[5], FEHashUpper("HUB_7_2_2_2"));
    EXPECT_EQ(names[7], FEHashUpper("HUB_7_2_2_4"));

    auto *root = new Root(&mRig.mRoot);
    EXPECT_EQ(Root::spInstance, root);
    EXPECT_EQ(root->mTimer.GetPackedTime(), Timer::kUnset);
    EXPECT_EQ(root->mOrgId, -1);
    // A set arrives: the backdrop shows it and the next is due in 15 s.
    Root::SetHashes(0, 1, Root::sPendingTextureHash);
    const unsigned first = Root::sPendingTextureHash[0];
    Root::TextureLoadCallback(nullptr);
    EXPECT_EQ(root->mDisplayedTextureHash2[0], first);
    EXPECT_EQ(Tile(1, 1, 1), first);
    EXPECT_EQ(Root::sPendingTextureHash[0], 0u);
    EXPECT_EQ(root->mTimer.GetPackedTime(), RealTimer.GetPackedTime());
    // The backdrop's first set reported its fade's end at once, to the
    // front end's root, which hands it down to the hub root.
    ASSERT_FALSE(mRig.mRoot.Events.empty());
    EXPECT_EQ(static_cast<unsigned>(mRig.mRoot.Events.back()), FEHubBackdrop::kFadeComplete);
    root->OnEvent(static_cast<int>(FEHubBackdrop::kFadeComplete));
    EXPECT_EQ(root->mDisplayedTextureHash1[0], first);
    EXPECT_EQ(root->mDisplayedTextureHash2[0], 0u);
    EXPECT_EQ(root->mCurTextureIndex, 1);
    // A fade's end with nothing pending still rotates; four more wrap the set.
    for (int i = 0; i < 4; ++i)
        root->OnEvent(static_cast<int>(FEHubBackdrop::kFadeComplete));
    EXPECT_EQ(root->mCurTextureIndex, 0);
    EXPECT_EQ(root->mDisplayedTextureHash1[0], 0u) << "the shown set was given back";
    delete root;
    EXPECT_EQ(Root::spInstance, nullptr);
    // A set that comes after the flow is gone is not shown.
    Root::SetHashes(0, 3, Root::sPendingTextureHash);
    const unsigned late = Root::sPendingTextureHash[0];
    Root::TextureLoadCallback(nullptr);
    EXPECT_NE(Tile(2, 1, 1), late);
    EXPECT_NE(Tile(1, 1, 1), late);
    EXPECT_EQ(Root::sPendingTextureHash[0], 0u);
}

} // namespace
