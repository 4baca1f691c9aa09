// The loading screens on the sample disc's packages, pushed through the
// engine as the loading-screen event pushes them: the press a tip may ask
// for and its prompt, the tip's pictures and texts, the storage they are
// built in, and the screens that hold the controller-unplugged error back.

#include "FEng/FEHash.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEPackage.hpp"
#include "FEng/FEString.hpp"
#include "FEng/FEngStandard.hpp"
#include "FEng/FEngine.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FEPackageData.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/FengInterfaces/cFEngGameInterface.hpp"
#include "Frontend/MenuScreens/Loading/FEBlackScreen.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingControllerScreen.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingScreen.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingScreenSelector.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingTips.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/Timer.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bStringHash.hpp"
#include "tests/Frontend/SamplePackages.hpp"
#include "tests/Support/FengRig.hpp"
#include "FEng/FEMessageIds.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

constexpr unsigned kTick = 0xC98356BAu;

using TestSupport::ChunkBytes;

class LoadingScreens : public ::testing::Test {
protected:
    void SetUp() override {
        InitFEngMemoryPool();
        FEPackageManager::Init();
        mEngine.pInterface = &mInterface;
        mInterface.pEngine = &mEngine;
        mFeng.mpEngine = &mEngine;
        for (const char *file : {"Loading.fng.txt", "Loading_Tips.fng.txt", "Loading_Controller.fng.txt",
                                 "FeBlackScreen.fng.txt"}) {
            mChunks.push_back(TestSupport::SamplePackageChunk(file));
            ASSERT_EQ(FEPackageManager::LoaderFEngPackage(mChunks.back().get()), 1) << file;
        }
        // The bundle is not on this test's disc: it is reported once and left.
        LoadingScreenBase::sbBundleMissing = true;
        LoadingScreenBase::mDoneLoading = false;
        LoadingScreenBase::mAllowLoadingScreenToExit = false;
    }
    void TearDown() override {
        for (const char *name :
             {"Loading.fng", "Loading_Tips.fng", "Loading_Controller.fng", "FeBlackScreen.fng"})
            mFeng.PopNoControlPackage(name);
        ServiceResourceLoading();
        for (ChunkBytes &c : mChunks)
            FEPackageManager::UnloaderFEngPackage(c.get());
        LoadingScreenBase::sbBundleMissing = false;
    }
    // Pushes a loading package with a tip as the loading-screen event does.
    LoadingScreenBase *Push(int tip) {
        const char *package = FELoadingScreenSelector::GetPackageForTip(tip);
        SetLoadingScreenPackageName(package);
        mFeng.PushNoControlPackage(package, 105, tip);
        EXPECT_TRUE(mFeng.FindPackage(package)) << package;
        return LoadingScreenBase::sLoadingScreen;
    }
    void Tick(LoadingScreenBase *screen) { screen->NotificationMessage(kTick, nullptr, 0, 0); }
    int Prompts() const {
        int n = 0;
        for (const FengRig::Queued &m : FengRig::QueuedMessages(mEngine))
            n += m.Hash == LoadingScreenBase::kShowAccept;
        return n;
    }
    FEngine mEngine;
    cFEngGameInterface mInterface;
    cFEng mFeng;
    FEManager mRoot;
    std::vector<ChunkBytes> mChunks;
};

TEST_F(LoadingScreens, TheEmptyTipAsksForNoPressAndLetsTheLoadEndAtOnce) {
    LoadingScreenBase *screen = Push(9);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(typeid(*screen), typeid(LoadingScreen));
    EXPECT_EQ(static_cast<void *>(screen), LoadingScreen::mLoadingScreenPtr);
    EXPECT_FALSE(screen->IsButtonPressToContinueRequired());
    EXPECT_TRUE(LoadingScreenBase::mAllowLoadingScreenToExit);
    EXPECT_FALSE(screen->IsUnplugMessageAllowed());
    LoadingScreenBase::mDoneLoading = true;
    RealTimer.PackedTime += 40000;
    Tick(screen);
    EXPECT_EQ(Prompts(), 0);
    mFeng.PopNoControlPackage("Loading.fng");
    EXPECT_EQ(LoadingScreenBase::sLoadingScreen, nullptr);
    EXPECT_EQ(LoadingScreen::sLoadingScreen, nullptr);
}

TEST_F(LoadingScreens, APressTipShowsItsPromptOnlyAfterLoadingAndFiveSecondsOfItsPictures) {
    LoadingScreenBase *screen = Push(0); // "TIP_STRIKEOUT" asks for a press
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(typeid(*screen), typeid(LoadingTips));
    EXPECT_TRUE(screen->IsButtonPressToContinueRequired());
    EXPECT_FALSE(LoadingScreenBase::mAllowLoadingScreenToExit);
    // The pictures appear: the seconds count from now.
    ServiceResourceLoading();
    const int32_t shown = RealTimer.PackedTime;
    EXPECT_EQ(screen->mDisplayTime, static_cast<uint32_t>(shown));
    // Not done loading: however long it shows, no prompt, and a press is ignored.
    RealTimer.PackedTime = shown + 60 * 4000;
    Tick(screen);
    screen->NotificationMessage(PAD_ACCEPT, nullptr, 1, 0);
    EXPECT_EQ(Prompts(), 0);
    EXPECT_FALSE(LoadingScreenBase::mAllowLoadingScreenToExit);
    // Done, but only five seconds of pictures: still nothing.
    LoadingScreenBase::mDoneLoading = true;
    RealTimer.PackedTime = shown + 5 * 4000;
    Tick(screen);
    screen->NotificationMessage(BUTTON_PRESSED, nullptr, 1, 0);
    EXPECT_EQ(Prompts(), 0);
    EXPECT_FALSE(LoadingScreenBase::mAllowLoadingScreenToExit);
    EXPECT_FALSE(screen->IsUnplugMessageAllowed());
    // Past five seconds: the prompt once, and the unplug error may show.
    RealTimer.PackedTime = shown + 5 * 4000 + 1;
    Tick(screen);
    Tick(screen);
    EXPECT_EQ(Prompts(), 1);
    EXPECT_TRUE(screen->IsUnplugMessageAllowed());
    EXPECT_FALSE(LoadingScreenBase::mAllowLoadingScreenToExit);
    screen->NotificationMessage(PAD_ACCEPT, nullptr, 1, 0);
    EXPECT_TRUE(LoadingScreenBase::mAllowLoadingScreenToExit);
    EXPECT_FALSE(screen->IsUnplugMessageAllowed());
}

TEST_F(LoadingScreens, ATipShowsItsFourPicturesAndItsTexts) {
    struct Case {
        int tip;
        std::vector<const char *> textures;
    } cases[] = {
        {12, {"BLACK", "LOAD_TIP_003_L", "LOAD_TIP_003_M", "LOAD_TIP_003_RIGHT"}},
        {59, {"BLACK", "LOAD_TIP_026_L", "LOAD_TIP_026_M", "LOAD_TIP_026_RIGHT"}},
        {61, {"BLACK", LoadingTips::kProductLogo, LoadingTips::kMakerLogo, LoadingTips::kMakerMobileLogo}},
        {62, {"BLACK", LoadingTips::kProductLogo, LoadingTips::kSponsorLogo2, LoadingTips::kMakerMobileLogo}},
        {63, {"BLACK", LoadingTips::kProductLogo, LoadingTips::kSponsorLogo, LoadingTips::kMakerMobileLogo}},
    };
    for (const Case &c : cases) {
        auto *tips = dynamic_cast<LoadingTips *>(Push(c.tip));
        ASSERT_NE(tips, nullptr) << c.tip;
        EXPECT_EQ(static_cast<void *>(tips), LoadingTips::mLoadingTipsScreenPtr);
        EXPECT_EQ(tips->mNumStreamedTextures, 4);
        ServiceResourceLoading();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(tips->mTipTextureHash[i], bStringHash(c.textures[i])) << c.tip << " " << i;
            FEImage *image = FE::Image::FindImage("Loading_Tips.fng", LoadingTips::kTipImages[i]);
            ASSERT_NE(image, nullptr) << i;
            EXPECT_EQ(image->Handle, bStringHash(c.textures[i])) << c.tip << " " << i;
        }
        const std::string name = GameTipInfoTable[c.tip].Name;
        FEString *title = FE::String::FindString("Loading_Tips.fng", LoadingTips::kTitleText);
        FEString *text = FE::String::FindString("Loading_Tips.fng", LoadingTips::kTipText);
        ASSERT_NE(title, nullptr);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(title->LabelHash, bStringHash((name + "_TITLE").c_str())) << name;
        EXPECT_EQ(text->LabelHash, bStringHash(name.c_str())) << name;
        mFeng.PopNoControlPackage("Loading_Tips.fng");
        EXPECT_EQ(LoadingTips::sLoadingTips, nullptr);
    }
}

TEST_F(LoadingScreens, TheControllerTipsShowTheControllerScreen) {
    for (int tip : {3, 65}) {
        LoadingScreenBase *screen = Push(tip);
        ASSERT_NE(screen, nullptr) << tip;
        EXPECT_EQ(typeid(*screen), typeid(LoadingControllerScreen)) << tip;
        EXPECT_EQ(static_cast<void *>(static_cast<LoadingControllerScreen *>(screen)),
                  LoadingControllerScreen::mLoadingControllerScreenPtr);
        EXPECT_EQ(LoadingScreenBase::mAllowLoadingScreenToExit, tip == 65) << tip;
        mFeng.PopNoControlPackage("Loading_Controller.fng");
        EXPECT_EQ(LoadingScreenBase::sLoadingScreen, nullptr);
    }
}

TEST_F(LoadingScreens, TheBlackScreenAndALoadingScreenHoldTheUnplugErrorBack) {
    auto allowed = [] {
        for (IUnplugErrorAllowable *a : IUnplugErrorAllowable::GetList())
            if (!a->IsUnplugMessageAllowed())
                return false;
        return true;
    };
    const size_t before = IUnplugErrorAllowable::Count();
    EXPECT_TRUE(allowed());
    mFeng.PushNoControlPackage("FeBlackScreen.fng", 100, 1);
    EXPECT_EQ(IUnplugErrorAllowable::Count(), before + 1);
    EXPECT_FALSE(allowed());
    mFeng.PopNoControlPackage("FeBlackScreen.fng");
    EXPECT_EQ(IUnplugErrorAllowable::Count(), before);
    // With another argument the package is a plain screen.
    mFeng.PushNoControlPackage("FeBlackScreen.fng", 100, 0);
    EXPECT_EQ(IUnplugErrorAllowable::Count(), before);
    mFeng.PopNoControlPackage("FeBlackScreen.fng");
    Push(9);
    EXPECT_FALSE(allowed());
    mFeng.PopNoControlPackage("Loading.fng");
    EXPECT_TRUE(allowed());
}

} // namespace

namespace {

bool Listed(const ResourceFile *file) {
    for (ResourceFile *f = ResourceFileList.GetHead(); f != ResourceFileList.EndOfList(); f = f->GetNext())
        if (f == file)
            return true;
    return false;
}

// A screen that goes while its texture bundle still loads leaves the bundle
// to the bundle's own completion, which releases it: nothing waits.
TEST_F(LoadingScreens, AScreenGoingWhileItsBundleLoadsLeavesItToTheBundlesCompletion) {
    LoadingScreenBase::sbBundleMissing = false;
    ResourceFile *file =
        LoadResourceFile(LoadingScreenBase::kBundleName, RESOURCE_FILE_TRACK, RESOURCE_FLAG_MOVABLE,
                         LoadingScreenBase::BundleLoaderCallback, nullptr, 0, 0);
    ASSERT_NE(file, nullptr);
    file->FileTransfersInProgress = 1; // its read is still in flight
    LoadingScreenBase::spBundle = file;
    LoadingScreenBase::sbLoadingBundle = true;
    ASSERT_NE(Push(9), nullptr);
    mFeng.PopNoControlPackage("Loading.fng");
    EXPECT_EQ(LoadingScreenBase::sLoadingScreen, nullptr);
    EXPECT_EQ(LoadingScreenBase::spBundle, file);
    EXPECT_TRUE(Listed(file));
    // The read comes back: the completion finds no screen and releases it.
    ResourceFile::FileTransferCallback(file, 0);
    for (int i = 0; i < 4 && LoadingScreenBase::spBundle; ++i)
        ServiceResourceLoading();
    EXPECT_EQ(LoadingScreenBase::spBundle, nullptr);
    EXPECT_FALSE(LoadingScreenBase::sbLoadingBundle);
    EXPECT_FALSE(Listed(file));
}

// A bundle that came in while its screen was up goes with the screen; the
// next screen asks for it again.
TEST_F(LoadingScreens, ALoadedBundleGoesWithItsScreen) {
    LoadingScreenBase::sbBundleMissing = false;
    ResourceFile *file =
        LoadResourceFile(LoadingScreenBase::kBundleName, RESOURCE_FILE_TRACK, RESOURCE_FLAG_MOVABLE,
                         LoadingScreenBase::BundleLoaderCallback, nullptr, 0, 0);
    LoadingScreenBase::spBundle = file;
    LoadingScreenBase::sbLoadingBundle = true;
    ASSERT_NE(Push(9), nullptr);
    for (int i = 0; i < 4 && LoadingScreenBase::sbLoadingBundle; ++i)
        ServiceResourceLoading();
    EXPECT_FALSE(LoadingScreenBase::sbLoadingBundle);
    EXPECT_EQ(LoadingScreenBase::spBundle, file); // kept while the screen is up
    mFeng.PopNoControlPackage("Loading.fng");
    EXPECT_EQ(LoadingScreenBase::spBundle, nullptr);
    EXPECT_FALSE(Listed(file));
}

} // namespace

namespace {

// Without the bundle on the disc the first screen says so once; the loads go
// on with the screens as they are and no later screen asks for it again.
TEST_F(LoadingScreens, AMissingBundleIsAskedForOnceAndTheLoadGoesOn) {
    LoadingScreenBase::sbBundleMissing = false;
    ASSERT_LT(bFileSize(LoadingScreenBase::kBundleName), 0) << "this test's disc has no bundle";
    ASSERT_NE(Push(9), nullptr);
    EXPECT_TRUE(LoadingScreenBase::sbBundleMissing);
    EXPECT_FALSE(LoadingScreenBase::sbLoadingBundle);
    EXPECT_EQ(LoadingScreenBase::spBundle, nullptr);
    EXPECT_TRUE(LoadingScreenBase::mAllowLoadingScreenToExit);
    mFeng.PopNoControlPackage("Loading.fng");
    ASSERT_NE(Push(12), nullptr);
    EXPECT_EQ(LoadingScreenBase::spBundle, nullptr);
    EXPECT_FALSE(LoadingScreenBase::sbLoadingBundle);
}

} // namespace
