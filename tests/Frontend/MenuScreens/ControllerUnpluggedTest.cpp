// The controller-unplugged screen: the text naming the controller, the
// presses it ignores, and the take-over by a controller that may replace
// the missing one.

#include "tests/Frontend/SampleDatabase.hpp"

#include "Database/FEOptions.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEPackage.hpp"
#include "FEng/FEString.hpp"
#include "FEng/FEngStandard.hpp"
#include "FEng/FEngine.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/FengInterfaces/cFEngGameInterface.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Frontend/MenuScreens/ControllerUnplugged.hpp"
#include "Frontend/StateManagers/FEBundleStateManager.hpp"
#include "Input/IOModule.hpp"
#include "Input/InputDevice.hpp"
#include "Support/GameFakes.hpp"
#include "Support/LanguageSupport.hpp"
#include "Nokra/bChunk.hpp"
#include "tests/Frontend/SamplePackages.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using TestSupport::ChunkBytes;

// Keeps only the low byte of each 16-bit character, which is enough for the plain ASCII texts
// compared here. A null pointer gives an empty string.
std::string Narrow(const short *w) {
    std::string s;
    for (; w && *w; ++w)
        s.push_back(static_cast<char>(*w));
    return s;
}

// Logs the calls that reach the root state manager as text, in order, so a test can look at the
// latest one or check that nothing arrived. The bool is written as 0 or 1: reason 0, not forced,
// player 0 reads "Pause 0 0 0".
class RecordingRoot : public FEManager {
public:
    void OnEvent(int event) override { Log.push_back("OnEvent " + std::to_string(event)); }
    void OnRefresh() override { Log.push_back("OnRefresh"); }
    void OnPauseRequest(int reason, bool force, int player) override {
        Log.push_back("Pause " + std::to_string(reason) + " " + std::to_string(force) + " " +
                      std::to_string(player));
    }
    std::vector<std::string> Log;
};

// A device that is always connected and has no inputs. The type mask given to the constructor is
// the only thing that differs between two of them, and it decides which configurations the device
// can satisfy.
class PadDevice : public InputDevice {
public:
    explicit PadDevice(unsigned mask) : mMask(mask) {}
    bool IsConnected() override { return true; }
    void Initialize() override {}
    void PollDevice() override {}
    int GetNumDeviceScalar() override { return 0; }
    void StartVibration() override {}
    void StopVibration() override {}
    unsigned int GetControllerTypeMask() override { return mMask; }
    unsigned mMask;
};

// Runs a real engine with the controller-unplugged screen pushed as an error package above an
// ordinary menu. Pushes and pops of packages are completed by ServiceEngine, so a test calls it
// before checking that a screen has gone.
class Unplugged : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        InitFEngMemoryPool();
        FEPackageManager::Init();
        // Engine, interface and cFEng refer to one another by plain pointers, so they are joined
        // before the first package is pushed.
        mEngine.pInterface = &mInterface;
        mInterface.pEngine = &mEngine;
        mFeng.mpEngine = &mEngine;
        mChunks.push_back(TestSupport::SamplePackageChunk("ControllerUnplugged.fng.txt"));
        mChunks.push_back(
            TestSupport::PackageChunk({"package UnplugMenu.fng", "object Image A", "endobject"}));
        // The loader gets raw pointers into the chunks, so mChunks holds them for the whole test
        // and TearDown hands the same blocks to the unloader.
        for (ChunkBytes &c : mChunks)
            ASSERT_EQ(FEPackageManager::LoaderFEngPackage(c.get()), 1);
        // The menu below has player 0's and player 1's pads.
        mMenu = mEngine.PushPackage("UnplugMenu.fng", 10, 0x3, false);
        ASSERT_NE(mMenu, nullptr);
        // Each test starts with no devices and attaches just the ones its case needs.
        IOModule::GetIOModule().ReleaseDevices();
    }
    void TearDown() override {
        // Pending package commands run first, while the packages they may refer to still exist.
        ServiceEngine();
        // The head of the list is fetched afresh each time, because stepping on from a package
        // that was just unloaded would read a dead object. The chunks are unloaded only after all
        // packages have gone.
        for (FEPackage *p = mEngine.PackList.GetFirstPackage(); p; p = mEngine.PackList.GetFirstPackage())
            mEngine.UnloadPackage(p);
        for (ChunkBytes &c : mChunks)
            FEPackageManager::UnloaderFEngPackage(c.get());
        IOModule::GetIOModule().ReleaseDevices();
        EventSys::ClearQueues(-1);
    }
    // Shows the screen for a port and returns it, or null if the push failed or the screen has
    // another type. A failure here does not stop the test, so callers assert on the result.
    ControllerUnplugged *Raise(int port) {
        // The port is set before the push because the screen is built during the push and takes
        // its port from this argument.
        FEPackageManager::SetPackageDataArg("ControllerUnplugged.fng", port);
        FEPackage *pkg =
            mEngine.PushErrorPackage("ControllerUnplugged.fng", cFEng::MapJoyportToControlMask(port));
        EXPECT_NE(pkg, nullptr);
        return pkg ? dynamic_cast<ControllerUnplugged *>(
                         FEPackageManager::mInstance->FindScreen("ControllerUnplugged.fng"))
                   : nullptr;
    }
    void ServiceEngine() { mEngine.ProcessPackageCommands(); }
    // "(none)" tells a missing string object from one whose text is empty.
    std::string Message() {
        FEString *s = FE::String::FindString("ControllerUnplugged.fng", ControllerUnplugged::kMessageString);
        return s ? Narrow(s->string.mpsString) : "(none)";
    }
    unsigned Label() {
        FEString *s = FE::String::FindString("ControllerUnplugged.fng", ControllerUnplugged::kMessageString);
        return s ? s->LabelHash : 0;
    }
    FEngine mEngine;
    cFEngGameInterface mInterface;
    cFEng mFeng;
    RecordingRoot mRoot;
    FEPackage *mMenu = nullptr;
    std::vector<ChunkBytes> mChunks;
};

TEST_F(Unplugged, TheScreenNamesTheControllerCountedFromOne) {
    // Supplies a known text for the label, so the whole message can be compared: port 2 must give
    // "Controller 3 is out".
    TestSupport::LanguageTable texts({{ControllerUnplugged::kControllerText, "Controller {0:d} is out"}});
    for (int port : {0, 2, 3}) {
        ControllerUnplugged *screen = Raise(port);
        ASSERT_NE(screen, nullptr) << port;
        EXPECT_EQ(screen->port, port);
        EXPECT_EQ(Message(), "Controller " + std::to_string(port + 1) + " is out");
        // The flag is set for port 0 alone, and must be clear again once the screen has been
        // popped, whichever port it was for.
        EXPECT_EQ(gPS2PortOneUnpluggedMessageDisplayed, port == 0) << port;
        mFeng.PopErrorPackage();
        ServiceEngine();
        EXPECT_FALSE(gPS2PortOneUnpluggedMessageDisplayed);
        EXPECT_EQ(mRoot.Log.back(), "OnEvent " + std::to_string(FEEVENT_CONTROLLER_ERROR_CLEARED));
    }
}

TEST_F(Unplugged, WithoutAPortTheScreenSaysSoAndIgnoresEveryPress) {
    // A player is marked as erroring so that a wrongly accepted press would show, since a
    // take-over resets this to -1.
    mRoot.mCurrErroringPlayer = 0;
    ControllerUnplugged *screen = Raise(-1);
    ASSERT_NE(screen, nullptr);
    // The label is compared rather than the text, as this test loads no language table.
    EXPECT_EQ(Label(), ControllerUnplugged::kNoPortText);
    // Each single port and then all bits at once: no mask may count as a replacement when the
    // missing port is unknown.
    for (unsigned mask : {1u, 2u, 4u, 8u, 255u})
        screen->NotificationMessage(PAD_START_RELEASED, nullptr, mask, 0);
    EXPECT_EQ(mRoot.mCurrErroringPlayer, 0);
    EXPECT_EQ(mEngine.NumErrorPackages, 1);
    EXPECT_TRUE(mRoot.Log.empty());
}

TEST_F(Unplugged, APadTakesTheMissingPlayersPlaceButNotTheOtherPlayersPad) {
    SampleDatabase db;
    ASSERT_TRUE(db.Load());
    Fakes::Log log;
    Fakes::PlayerEntity p0(log, true, 0);
    PlayerSettings settings;
    p0.mPlayer.mPlayerSettings = &settings;
    // Port 0 stays empty, as the missing controller. Port 1 belongs to player 1 and port 2 to
    // nobody, so only the latter can step in.
    ASSERT_TRUE(IOModule::GetIOModule().AttachDevice(1, new PadDevice(0)));
    ASSERT_TRUE(IOModule::GetIOModule().AttachDevice(2, new PadDevice(0)));
    mRoot.mCurrControllingPlayer = 0;
    mRoot.SetPlayersJoystickPort(0, 0);
    mRoot.SetPlayersJoystickPort(1, 1);
    mRoot.mCurrErroringPlayer = 0;
    ControllerUnplugged *screen = Raise(0);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(mMenu->OldControllers, 0x3u);
    // Player 1's pad cannot take player 0's place; other messages do nothing.
    screen->NotificationMessage(PAD_START_RELEASED, nullptr, 2, 0);
    screen->NotificationMessage(PAD_ACCEPT, nullptr, 4, 0);
    EXPECT_EQ(mRoot.mCurrErroringPlayer, 0);
    EXPECT_EQ(mRoot.GetPlayersJoystickPort(0), 0);
    // The pad at port 2 does.
    screen->NotificationMessage(PAD_START_RELEASED, nullptr, 4, 0);
    // The take-over must reach each place that holds the port: the root's table, the player entity
    // and the control mask of the menu below.
    EXPECT_EQ(mRoot.mCurrErroringPlayer, -1);
    EXPECT_EQ(mRoot.GetPlayersJoystickPort(0), 2);
    EXPECT_EQ(p0.mPlayer.mControllerPort, 2);
    EXPECT_EQ(mMenu->OldControllers, 0x6u); // bit 0 became bit 2
    ASSERT_FALSE(mRoot.Log.empty());
    EXPECT_EQ(mRoot.Log.back(), "OnRefresh");
    // The error count drops at once, while the package itself goes only when the engine is
    // serviced further down.
    EXPECT_EQ(mEngine.NumErrorPackages, 0);
    // The pause request travels as a queued event, so it reaches the root only on this flush,
    // after OnRefresh.
    EventSys::Flush(0);
    EXPECT_EQ(mRoot.Log.back(), "Pause 0 0 0");
    ServiceEngine();
    EXPECT_EQ(mFeng.FindPackage("ControllerUnplugged.fng"), nullptr);
    EXPECT_EQ(mRoot.Log.back(), "OnEvent " + std::to_string(FEEVENT_CONTROLLER_ERROR_CLEARED));
}

TEST_F(Unplugged, APadCannotTakeOverWhereTheConfigurationRequiresAWheel) {
    SampleDatabase db;
    ASSERT_TRUE(db.Load([](std::string &text) {
        const std::string at =
            "collection controller config1\nCollectionName config1\nPauseable 1\nControllerTypeMask 0\n";
        // The sample text is edited before it is loaded. The check on the search makes the test
        // fail if the sample's wording changes, instead of running with a configuration that
        // requires nothing.
        const size_t i = text.find(at);
        ASSERT_NE(i, std::string::npos);
        text.replace(
            i, at.size(),
            "collection controller config1\nCollectionName config1\nPauseable 1\nControllerTypeMask 16\n");
    }));
    Fakes::Log log;
    Fakes::PlayerEntity p0(log, true, 0);
    PlayerSettings settings;
    p0.mPlayer.mPlayerSettings = &settings;
    // The configuration now requires bit 0x10 (16). Mask 0 lacks it; 0x11 has it, and its extra
    // bit 0x1 does no harm.
    ASSERT_TRUE(IOModule::GetIOModule().AttachDevice(2, new PadDevice(0)));
    ASSERT_TRUE(IOModule::GetIOModule().AttachDevice(3, new PadDevice(0x10 | 0x1)));
    mRoot.SetPlayersJoystickPort(0, 0);
    mRoot.SetPlayersJoystickPort(1, 1);
    mRoot.mCurrErroringPlayer = 0;
    ControllerUnplugged *screen = Raise(0);
    ASSERT_NE(screen, nullptr);
    screen->NotificationMessage(PAD_START_RELEASED, nullptr, 4, 0);
    EXPECT_EQ(mRoot.mCurrErroringPlayer, 0);
    EXPECT_EQ(mEngine.NumErrorPackages, 1);
    // A device with every required bit may.
    screen->NotificationMessage(PAD_START_RELEASED, nullptr, 8, 0);
    EXPECT_EQ(mRoot.mCurrErroringPlayer, -1);
    EXPECT_EQ(mRoot.GetPlayersJoystickPort(0), 3);
}

// The two mappings are not inverses. The lowest of the four port bits wins, so 6 gives port 1 and
// 0x18 gives port 3, while a mask with none of them, such as 0 or 16, gives 4. Ports 0 to 3 give a
// single bit, and any other tested value, 4 and -1 included, gives 255, which maps back to port 0.
TEST(ControlMasks, PortsAndMasks) {
    const struct {
        unsigned mask;
        int port;
    } toPort[] = {{1, 0}, {2, 1}, {4, 2}, {8, 3}, {6, 1}, {0, 4}, {16, 4}, {255, 0}, {0x18, 3}};
    for (const auto &c : toPort)
        EXPECT_EQ(cFEng::MapControlMaskToJoyport(c.mask), c.port) << c.mask;
    const struct {
        int port;
        unsigned mask;
    } toMask[] = {{0, 1}, {1, 2}, {2, 4}, {3, 8}, {4, 255}, {-1, 255}, {9, 255}};
    for (const auto &c : toMask)
        EXPECT_EQ(cFEng::MapJoyportToControlMask(c.port), c.mask) << c.port;
}

} // namespace
