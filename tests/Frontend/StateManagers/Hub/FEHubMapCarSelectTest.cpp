// The hub's car selection over the sample "Car_Select.fng" and
// "FePressStart.fng": the icon row, the paging list and its placeholder,
// the press-start screen's ports, and the flow's walk through the slots
// with lists given as the data layer fills them (filters, the backup slot,
// the wheelie warnings, a challenge's preset cars, split-screen back-outs).

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALHub.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/FECareer.hpp"
#include "FEng/FEMessageIds.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/FePressStart.hpp"
#include "Frontend/MenuScreens/Hub/FEHubMapCarSelect.hpp"
#include "Frontend/StateManagers/FEPressStartStateManager.hpp"
#include "Frontend/StateManagers/Hub/FEHubMapCarSelectStateManager.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace Controls;
using FE::Career::FECareer;
using namespace DALVehicleCommands;

// Values by identifier and first index (a value stored without an index
// answers every index).
class Values : public DALInterface {
public:
    // The slot number is passed on to the base class; all instances share one value map, so what a
    // fake answers does not depend on its slot.
    explicit Values(int slot) : DALInterface(slot) {}
    // Looks for the value stored under the exact first index, then for the one stored under -1. A
    // player count stored at -1 therefore answers index 0 and index 5 alike. When neither exists
    // it returns false and leaves the output untouched. The last two indexes are ignored.
    bool GetInt(int id, int &out, int i1, int, int) override {
        auto it = sInts.find({id, i1});
        if (it == sInts.end())
            it = sInts.find({id, -1});
        if (it == sInts.end())
            return false;
        out = it->second;
        return true;
    }
    // Stores under exactly the index given. A write at index 0 does not replace a value stored at
    // -1; it hides that value for index 0 while other indexes still get the -1 entry.
    bool SetInt(int id, int value, int i1, int, int) override {
        sInts[{id, i1}] = value;
        return true;
    }
    bool GetFloat(int, float &, int, int, int) override { return false; }
    // Static, so a value written through one interface can be read through another and a test can
    // fill it before the flow exists. It also outlives each test, which is why SetUp clears it.
    static inline std::map<std::pair<int, int>, int> sInts;
};

// SetUp and TearDown both loop over this list, so an interface added here is replaced and restored
// together.
constexpr int kSlots[] = {DAL_INTERFACE_EVENT, DAL_INTERFACE_OPTIONS, DAL_INTERFACE_CAREER,
                          DAL_INTERFACE_HUB};
constexpr const char *kPackage = "Car_Select.fng";

// Widens the text one char at a time, which gives the right string for plain ASCII only.
LanguageWriter::Label L(uint32_t hash, const std::string &text) {
    return LanguageWriter::MakeLabel(hash, std::u16string(text.begin(), text.end()));
}

// The name hash follows from the handle, so cars with different handles also differ in name:
// handle 21 (0x15) gives 0xC015. Front-wheel drive is the default because the wheelie tests need a
// car that does not drive the rear wheels unless they ask for one.
CarInfo Car(uint32_t handle, RaceMode mode, DriveTrain drive = DRIVETRAIN_FWD) {
    CarInfo c;
    c.handle = handle;
    c.carNameHash = 0xC000 + handle;
    c.mode = mode;
    c.drivetrain = drive;
    return c;
}

// One mode's slot as a test writes it down: the mode, its cars and whether it has wheelie events.
// Give turns each into the command's and the flow's own structures.
struct ModeList {
    RaceMode mode;
    std::vector<std::pair<CarInfo, uint8_t>> cars; // with their type flags
    bool wheelie = false;
};

// Opens the state manager to the tests: Go enters a state directly and Give stands in for the data
// commands that would fill the lists.
class Flow : public FEHubMapCarSelectStateManager {
public:
    using FEHubMapCarSelectStateManager::FEHubMapCarSelectStateManager;
    // Some handlers leave the new state in GetNextState without entering it. The tests check that
    // value and then call this to enter the state.
    void Go(int state) { ChangeState(state); }
    // The lists as the data layer's commands leave them.
    void Give(const std::vector<ModeList> &modes, uint32_t backup = kNoCar) {
        // Indexed by the numeric value of the mode, so the order has to match RaceMode, and a mode
        // above 3 would read past the end.
        static constexpr uint32_t kIcons[] = {0xAAACD81Du, 0x00119144u, 0xAAAB31E9u, 0x011FD6DCu};
        for (const ModeList &m : modes) {
            mRaceModeTypesCmd->mRaceModeTypeList.push_back(
                {kIcons[m.mode], 0, 1, static_cast<uint8_t>(m.mode)});
            auto entry = std::make_unique<CustomizableCarsForRaceMode>();
            entry->mCarList.mMode = m.mode;
            entry->mCarList.mHashWheelieEvents = m.wheelie;
            for (const auto &[car, type] : m.cars) {
                entry->mCarList.mVector.push_back(car);
                entry->mCarList.mCarType.push_back(type);
                // Collects the type flags of all the cars in the list: cars of types 1 and 2 give
                // 3, meaning both kinds are present, while two cars of type 1 leave it at 1.
                entry->mCarList.mCarTypesInList =
                    static_cast<uint8_t>(entry->mCarList.mCarTypesInList | type);
            }
            // One mode with two cars is enough to offer a backup, since choosing one of them
            // leaves the other over. Split screen has no backup slot however many cars there are.
            if (m.cars.size() >= 2 && mEntryPoint != HUBMAP_CARSELECT_ENTER_RACEDAY_SPLITSCREEN)
                mCanSelectBackupCar = true;
            // Added in step with mRaceModeTypeList, so the same index in both lists means the same
            // mode.
            mCarListsForRaceModes.push_back(std::move(entry));
        }
        // Counts the modes alone. The backup slot is not included, so with two modes the backup is
        // the third choice, at index 2.
        mNumCarsToSelect = static_cast<uint8_t>(modes.size());
        mRaceModeTypesCmd->mBackupCar = backup;
        mRaceModeTypesCmd->mBackupCarType = MODE_DRIFT;
    }
};

// Replaces the data interfaces with fakes, starts from a default career and loads the sample
// packages. The helpers below play the engine's part by building the screen and reporting it to
// the flow.
class CarSelectTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        // The manager is global and may already have been set up by an earlier test, so it is
        // initialised only when missing.
        if (!gTheDALManager.Exists())
            gTheDALManager.Init();
        for (int slot : kSlots) {
            // The real pointer has to be saved before it is overwritten, because TearDown has
            // nothing else to restore it from.
            mSaved[slot] = gTheDALManager.mInterfaces[slot];
            mFakes.emplace_back(std::make_unique<Values>(slot));
            gTheDALManager.mInterfaces[slot] = mFakes.back().get();
        }
        Values::sInts.clear();
        Values::sInts[{DALHub::INT_NUM_PLAYERS, -1}] = 1;
        FECareer::CreateInstance();
        FECareer::sInstance->Default();
        ASSERT_TRUE(mRig.AddSample(kPackage));
        ASSERT_TRUE(mRig.AddSample("FePressStart.fng"));
        ASSERT_TRUE(mRig.AddSample("FeDialog.fng"));
        // Empties the command queue after loading, so that the pushes checked later are those the
        // test itself caused.
        mRig.TakeQueuedCommands();
        mRig.mRoot.SetPlayersJoystickPort(0, 0);
        mRig.mRoot.mCurrControllingPlayer = 0;
    }
    // Runs before the fixture's members are destroyed, so the manager gets its own interfaces back
    // while the fakes still exist. The career, controller ports and event queues are reset as
    // well, since the next test would otherwise inherit them.
    void TearDown() override {
        for (int slot : kSlots)
            gTheDALManager.mInterfaces[slot] = mSaved[slot];
        FECareer::sInstance->Default();
        mRig.mRoot.SetPlayersJoystickPort(0, 0);
        mRig.mRoot.SetPlayersJoystickPort(1, -1);
        mRig.mRoot.mCurrControllingPlayer = 0;
        EventSys::Flush(0);
        EventSys::ClearQueues(-1);
    }
    // The car selection screen, built as the engine builds it.
    FEHubMapCarSelect *Screen() {
        // Builds the screen on first use and returns the same instance afterwards, so tests can
        // call this freely. The check is an EXPECT because an ASSERT cannot be used in a function
        // that returns a value; callers test for null themselves.
        if (!FEHubMapCarSelect::sInstance) {
            EXPECT_NE(mRig.Push(kPackage), nullptr);
        }
        return FEHubMapCarSelect::sInstance;
    }
    // Starts the flow and builds its screen.
    void Open(Flow &flow) {
        // The order matters: Start queues the push, Screen carries it out, and
        // HandleScreenConstructed then lets the flow fill the first slot. Lists must have been
        // given beforehand. A failed ASSERT here leaves this helper but not the calling test.
        flow.Start();
        ASSERT_EQ(mRig.LastQueuedPush(), kPackage);
        ASSERT_NE(Screen(), nullptr);
        flow.HandleScreenConstructed();
        ASSERT_EQ(flow.GetCurState(), HUBMAP_SELECTING_CAR_1);
    }
    // The handles the drop-down lists, in order.
    std::vector<uint32_t> Listed() {
        std::vector<uint32_t> out;
        // The placeholder of an empty list counts as an entry too, so such a list yields one
        // handle, kNoCar, and not an empty vector.
        for (int i = 0; i < Screen()->GetNumData(); ++i)
            out.push_back(static_cast<CarSelectDatum *>(Screen()->GetDatumAt(i))->mCarHandle);
        return out;
    }
    // Reads back what the flow stored in the career data. The hub defaults to the career one; a
    // race day flow's cars are under HUBTYPE_NONCAREER.
    static uint32_t Slot(int player, FE::Career::DAL_HUB_CARS slot, int hub = FE::Career::HUBTYPE_CAREER) {
        return FECareer::sInstance->GetCarHandle(player, static_cast<FE::Career::eHubType>(hub), slot);
    }
    // Goes straight to the screen, which does the paging itself. Accept, back and the triggers are
    // sent to the flow's handlers instead.
    void Page(unsigned msg) { Screen()->NotificationMessage(msg, nullptr, 0, 1); }

    Rig mRig;
    // The counter is checked as finished text, so its format needs a real string here: position 2
    // of 3 reads "2 OF 3".
    Texts mTexts{{L(FEHubMapCarSelect::kCounterFormat, "{0:d} OF {1:d}"),
                  L(FEHubMapCarSelect::kNoCarName, "NO CARS")}};
    // Owns the fakes; the manager holds bare pointers to them until TearDown.
    std::vector<std::unique_ptr<Values>> mFakes;
    DALInterface *mSaved[DAL_INTERFACE_TOTAL] = {};
};

TEST_F(CarSelectTest, EveryObjectTheScreensNameIsInTheirPackages) {
    using S = FEHubMapCarSelect;
    std::vector<unsigned> hashes = {S::kGripMarker,
                                    S::kDragMarker,
                                    S::kDriftMarker,
                                    S::kSpeedMarker,
                                    S::kBackupMarker,
                                    S::kSlotImage,
                                    S::kLabel1,
                                    S::kLabel2,
                                    S::kCursorObject,
                                    S::kSlotPicture,
                                    S::kCounter,
                                    S::kDropDown,
                                    S::kBlueprintButton,
                                    S::kBlueprintMark,
                                    S::kPlayerGroup,
                                    S::kPlayerText,
                                    S::kStatsGroup,
                                    S::kStatsHide,
                                    S::kTierImage,
                                    S::kTypeImage,
                                    S::kFilterGroup,
                                    S::kFilterText,
                                    FEHashUpper("LEFT_ARROW"),
                                    FEHashUpper("RIGHT_ARROW"),
                                    FEHashUpper("CAR_TYPE_DATA")};
    // The names count from 1, so the first slot's icon is EVENT_ICON_1 and the loop has to include
    // kMaxSlots.
    for (const char *format : {"EVENT_ICON_GROUP_%d", "EVENT_ICON_%d", "UNDER_EVENT_%d", "CAR_TYPE_DATA_%d"})
        for (int n = 1; n <= S::kMaxSlots; ++n)
            hashes.push_back(FE::String::HashString(format, n));
    for (const char *format : {"STATS_BAR_%d", "STATS_BACKING_%d", "STATS_LEVEL_%d", "STATS_HEADER_%d"})
        for (int n = 1; n <= 3; ++n)
            hashes.push_back(FE::String::HashString(format, n));
    ASSERT_NE(Screen(), nullptr);
    // EXPECT lets the loop go on after a miss, so one run reports every absent object by its hash.
    for (unsigned h : hashes)
        EXPECT_NE(FE::Object::FindObject(kPackage, h), nullptr) << std::hex << h;
    ASSERT_NE(mRig.Push("FePressStart.fng"), nullptr);
    EXPECT_NE(FE::String::FindString("FePressStart.fng", FePressStart::kPrompt), nullptr);
}

TEST_F(CarSelectTest, TheIconRowHasAnIconPerModeAndOneMoreForTheBackup) {
    FEHubMapCarSelect *screen = Screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetNumSlots(), 1) << "one slot on the image and its name string";
    const std::vector<DALHubCommands::FEHubRaceModeType> modes = {{0xAAACD81Du, 0, 1, 0},
                                                                  {0xAAAB31E9u, 0, 1, 2}};
    // The last argument asks for the backup icon: two modes and the backup make three. Calling
    // Init again without it below must bring the count back to two.
    screen->Init(modes, 0, true);
    EXPECT_EQ(screen->mNumSelectableEventCars, 3);
    EXPECT_TRUE(
        FE::Object::IsScriptSet(kPackage, FEHashUpper("EVENT_ICON_GROUP_3"), FEHubMapCarSelect::kShow));
    // The drag mode is the second entry of the list, and positions are named from 1, so its marker
    // belongs at POS_2 whatever the mode's own value is.
    EXPECT_TRUE(FE::Object::IsScriptSet(kPackage, FEHubMapCarSelect::kDragMarker, FEHashUpper("POS_2")));
    screen->Init(modes, 0, false);
    EXPECT_EQ(screen->mNumSelectableEventCars, 2);
}

TEST_F(CarSelectTest, TheListPagesWithItsCounterArrowsAndEndSounds) {
    FEHubMapCarSelect *screen = Screen();
    ASSERT_NE(screen, nullptr);
    const unsigned right = FEHashUpper("RIGHT_ARROW"), left = FEHashUpper("LEFT_ARROW");
    // A datum's second argument is the car's handle and its third the type, as the
    // GetSelectedHandle and GetSelectedCarType checks further down show.
    screen->ShowDropDown(0, 0xF91D79F0u, {new CarSelectDatum(0x11, 7, 0)}, false, false);
    EXPECT_EQ(TextOf(kPackage, FEHubMapCarSelect::kCounter), "1 OF 1");
    EXPECT_TRUE(FE::Object::IsScriptSet(kPackage, right, FEHubMapCarSelect::kArrowDisabled));
    EXPECT_TRUE(FE::Object::IsScriptSet(kPackage, left, FEHubMapCarSelect::kArrowDisabled));
    // A refused move has its own sound, 23 to the right and 22 to the left, while moves that
    // succeed play 8 and 7.
    EXPECT_EQ(Play([&] { Page(PAD_RIGHT); }).Id, 23) << "no move past the end";
    EXPECT_EQ(Play([&] { Page(PAD_LEFT); }).Id, 22);

    screen->ShowDropDown(
        1, 0xF91BD3BCu,
        {new CarSelectDatum(0x11, 7, 2), new CarSelectDatum(0x12, 8, 2), new CarSelectDatum(0x13, 9, 2)},
        false, false);
    // The slot passed in counts from 0 but mCarSelectId counts from 1, so slot 1 becomes id 2 and
    // puts the cursor at POS_2.
    EXPECT_EQ(screen->mCarSelectId, 2);
    EXPECT_TRUE(FE::Object::IsScriptSet(kPackage, FEHubMapCarSelect::kCursorObject, FEHashUpper("POS_2")));
    EXPECT_TRUE(FE::Object::IsScriptSet(kPackage, right, FEHubMapCarSelect::kNormal));
    EXPECT_EQ(Play([&] { Page(PAD_RIGHT); }).Id, 8);
    EXPECT_EQ(TextOf(kPackage, FEHubMapCarSelect::kCounter), "2 OF 3");
    EXPECT_EQ(screen->GetSelectedHandle(), 8u);
    // Reaches the third and last car, handle 9. The arrow turns off at once, and the next press to
    // the right leaves the selection where it is.
    Page(PAD_RIGHT);
    EXPECT_TRUE(FE::Object::IsScriptSet(kPackage, right, FEHubMapCarSelect::kArrowDisabled));
    EXPECT_EQ(Play([&] { Page(PAD_RIGHT); }).Id, 23);
    EXPECT_EQ(screen->GetSelectedHandle(), 9u);
    EXPECT_EQ(Play([&] { Page(PAD_LEFT); }).Id, 7);
    EXPECT_EQ(screen->GetSelectedCarType(), 2);

    // An empty list shows the placeholder and no ratings.
    screen->ShowDropDown(0, 0xF91D79F0u, {}, false, false);
    screen->RefreshHeader();
    // The placeholder is a real entry, so the list has one datum although the counter shows "0 OF
    // 0".
    EXPECT_EQ(screen->GetNumData(), 1);
    EXPECT_EQ(screen->GetSelectedHandle(), FEHubMapCarSelect::kNoCar);
    EXPECT_EQ(screen->GetSelectedCarType(), FEHubMapCarSelect::kPlaceholderType);
    EXPECT_EQ(FE::String::FindString(kPackage, FEHashUpper("CAR_TYPE_DATA"))->LabelHash,
              FEHubMapCarSelect::kNoCarName);
    EXPECT_EQ(TextOf(kPackage, FEHubMapCarSelect::kCounter), "0 OF 0");
    EXPECT_TRUE(FE::Object::FindObject(kPackage, FEHubMapCarSelect::kStatsGroup)->Flags & 1u) << "hidden";
}

TEST_F(CarSelectTest, PressStartBindsTheSecondControllerAndOnlyPlayerOneBacksOut) {
    FEPressStartStateManager flow(&mRig.mRoot);
    // A port is bound first so that Start has something to clear; with -1 already there the check
    // below would prove nothing.
    mRig.mRoot.SetPlayersJoystickPort(1, 3);
    flow.Start();
    EXPECT_EQ(mRig.LastQueuedPush(), "FePressStart.fng");
    EXPECT_EQ(mRig.mRoot.GetPlayersJoystickPort(1), -1);
    EXPECT_EQ(mRig.mRoot.mCurrControllingPlayer, 1);
    ASSERT_NE(mRig.Push("FePressStart.fng"), nullptr);
    FePressStart *screen = FePressStart::sInstance;
    ASSERT_NE(screen, nullptr);
    flow.HandleScreenConstructed();
    EXPECT_EQ(screen->mPlayerNum, 1);
    // Port 0 is player 1's controller from SetUp, and port 2 belongs to nobody yet.
    const unsigned port0 = cFEng::MapJoyportToControlMask(0), port2 = cFEng::MapJoyportToControlMask(2);
    // The pads a message came from are its first parameter, as the screens'
    // dispatch gives them (the second is 0).
    // Start from player 1's controller and back from another are dropped.
    screen->NotificationMessage(PAD_START, nullptr, port0, 0);
    screen->NotificationMessage(PAD_BACK, nullptr, port2, 0);
    EXPECT_EQ(mRig.mRoot.GetPlayersJoystickPort(1), -1);
    EXPECT_EQ(mRig.mRoot.mCurrControllingPlayer, 1);
    // Start from another controller makes it player 2's, and the flow ends.
    screen->NotificationMessage(PAD_START, nullptr, port2, 0);
    EXPECT_EQ(mRig.mRoot.GetPlayersJoystickPort(1), 2);
    // The screen has bound the port by now; the flow gets its own call and ends with exit point 1,
    // against 0 when player 1 backs out.
    flow.HandlePadStart();
    EXPECT_EQ(flow.GetExitPoint(), 1);

    // Back from player 1's controller hands control back to player 1.
    FEPressStartStateManager again(&mRig.mRoot);
    again.Start();
    // The screen from the first flow still exists, so it is not pushed again and the second flow
    // is simply told that it is ready.
    again.HandleScreenConstructed();
    screen->NotificationMessage(PAD_BACK, nullptr, port0, 0);
    EXPECT_EQ(mRig.mRoot.mCurrControllingPlayer, 0);
    again.HandlePadBack();
    EXPECT_EQ(again.GetExitPoint(), 0);
}

TEST_F(CarSelectTest, AChallengeHubLeavesAtOnceWithItsFirstCarsAndBackupStored) {
    // Set before the flow is created, so both its constructor and Start see a challenge.
    Values::sInts[{DALHub::INT_IS_CHALLENGE, -1}] = 1;
    Flow flow(&mRig.mRoot, HUBMAP_CARSELECT_ENTER_RACEDAY, 0x77, false);
    // Grip has two cars, so there would be a choice outside a challenge; here the first, 21, is
    // taken without asking.
    flow.Give({{MODE_GRIP, {{Car(21, MODE_GRIP), 2}, {Car(22, MODE_GRIP), 2}}},
               {MODE_DRAG, {{Car(31, MODE_DRAG), 2}}}},
              41);
    flow.Start();
    EXPECT_EQ(flow.GetExitPoint(), HUBMAP_CARSELECT_EXIT_FORWARD);
    EXPECT_TRUE(mRig.QueuedPushes().empty()) << "nothing to choose, nothing shown";
    const int hub = FE::Career::HUBTYPE_NONCAREER;
    EXPECT_EQ(Slot(0, FE::Career::INT_GRIP_CAR, hub), 21u);
    EXPECT_EQ(Slot(0, FE::Career::INT_DRAG_CAR, hub), 31u);
    EXPECT_EQ(Slot(0, FE::Career::INT_BACKUP_CAR, hub), 41u);
    EXPECT_EQ(FECareer::sInstance->mHubCarInfoStruct[hub].mBackupCarType[0], MODE_DRIFT);
    // One bit per filled slot for player 1: bits 0 and 1 for the two modes and bit 2 for the
    // backup.
    EXPECT_EQ(flow.mEventCarsSelected[0], 0b111);
    EXPECT_EQ(flow.mCurrCarToSelect, flow.mNumCarsToSelect);
}

TEST_F(CarSelectTest, ACareerHubWalksItsModesThenTheBackupAndWarnsOnceAboutWheelies) {
    Flow flow(&mRig.mRoot, HUBMAP_CARSELECT_ENTER_CAREER, 0x77, false);
    // Both lists hold two cars, which opens the backup slot, and the drag list has wheelie events
    // while both its cars have front-wheel drive. That combination leads to the drivetrain warning
    // at the end.
    flow.Give({{MODE_GRIP, {{Car(21, MODE_GRIP), 1}, {Car(22, MODE_GRIP), 1}}},
               {MODE_DRAG, {{Car(31, MODE_DRAG), 1}, {Car(32, MODE_DRAG), 1}}, true}});
    Open(flow);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{21, 22}));
    EXPECT_EQ(Screen()->mNumSelectableEventCars, 3) << "two modes and the backup";
    Page(PAD_RIGHT); // the second grip car
    EXPECT_EQ(Play([&] { flow.HandlePadAccept(); }).Id, 1);
    EXPECT_EQ(flow.GetCurState(), HUBMAP_SELECTING_CAR_2);
    EXPECT_EQ(Slot(0, FE::Career::INT_GRIP_CAR), 22u);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{31, 32}));
    flow.HandlePadAccept();
    EXPECT_EQ(flow.GetCurState(), HUBMAP_SELECTING_CAR_3);
    // The backup list never offers a mode's chosen car.
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{21, 32}));
    // Back to the grip slot: the chosen car is listed first.
    flow.HandlePadBack();
    flow.HandlePadBack();
    EXPECT_EQ(flow.GetCurState(), HUBMAP_SELECTING_CAR_1);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{22, 21}));
    // Each accept takes the first car listed: 22 for grip, 31 for drag, then 21 as the backup.
    flow.HandlePadAccept();
    flow.HandlePadAccept();
    flow.HandlePadAccept(); // the backup: car 21
    EXPECT_EQ(Slot(0, FE::Career::INT_BACKUP_CAR), 21u);
    // Neither the drag car nor the backup drives the rear wheels.
    EXPECT_EQ(flow.GetCurState(), HUBMAP_WHEELIE_DRIVETRAIN_MSG);
    EXPECT_EQ(mRig.LastQueuedPush(), FEDialogScreen::kPackageName);
    ASSERT_NE(mRig.Push(FEDialogScreen::kPackageName), nullptr);
    flow.HandleButtonPressed(FEDialogScreen::GetButtonHash(0)); // no: back to the slot
    EXPECT_EQ(flow.GetNextState(), HUBMAP_SELECTING_CAR_3);
    // The button handler has just set the next state, so the test enters it by hand. Answering no
    // does not count as having been warned, and the next accept raises the same message again.
    flow.Go(HUBMAP_SELECTING_CAR_3);
    flow.HandlePadAccept();
    EXPECT_EQ(flow.GetCurState(), HUBMAP_WHEELIE_DRIVETRAIN_MSG);
    flow.HandleButtonPressed(FEDialogScreen::GetButtonHash(1)); // yes: go on, no second warning
    EXPECT_TRUE(flow.mHubHasShownWheelieMsg);
    EXPECT_EQ(flow.GetExitPoint(), HUBMAP_CARSELECT_EXIT_FORWARD);
    EXPECT_EQ(mRig.mRoot.mCurrentLoadingState, FEManager::LS_LOADING_HUB_FROM_FE);
    // Puts the loading state back by hand, since neither SetUp nor TearDown touches it.
    mRig.mRoot.mCurrentLoadingState = FEManager::LS_LOADING_NONE;
}

TEST_F(CarSelectTest, ARearDriveDragCarGetsThePerformanceWarningAndFiltersToggleOnlyWithBothKinds) {
    Flow flow(&mRig.mRoot, HUBMAP_CARSELECT_ENTER_RACEDAY, 0x77, false);
    // The drag list mixes types 1 and 2, so its filter can toggle; the speed list has type 2
    // alone. Car 31 drives the rear wheels, which brings the performance message in place of the
    // drivetrain one.
    flow.Give({{MODE_DRAG, {{Car(31, MODE_DRAG, DRIVETRAIN_RWD), 1}, {Car(32, MODE_DRAG), 2}}, true},
               {MODE_SPEED, {{Car(51, MODE_SPEED), 2}}}});
    Open(flow);
    // No chosen car yet and both kinds: the preset filter.
    EXPECT_EQ(flow.mCurrCarFilterType, 2);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{32}));
    EXPECT_EQ(Play([&] { flow.HandleRTrigger(); }).Id, 14);
    EXPECT_EQ(flow.mCurrCarFilterType, 1);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{31}));
    flow.HandlePadAccept();
    EXPECT_EQ(flow.GetCurState(), HUBMAP_SELECTING_CAR_2);
    // One kind only: the triggers do nothing but hide the label.
    const uint8_t filter = flow.mCurrCarFilterType;
    // A count of 0 means that no sound was played, and the filter must keep the value it had
    // before the press.
    EXPECT_EQ(Play([&] { flow.HandleLTrigger(); }).Count, 0);
    EXPECT_EQ(flow.mCurrCarFilterType, filter);
    flow.HandlePadAccept();
    EXPECT_EQ(flow.GetCurState(), HUBMAP_SELECTING_CAR_3) << "the drag list has two cars: a backup slot";
    // Cars 31 and 51 are already chosen, so 32 is the one left over.
    flow.HandlePadAccept(); // the backup: car 32
    EXPECT_EQ(flow.GetCurState(), HUBMAP_WHEELIE_PERF_MSG);
}

TEST_F(CarSelectTest, AModeWithoutACarKeepsTheLastSlotInPlaceOfAStateBelowIt) {
    Flow flow(&mRig.mRoot, HUBMAP_CARSELECT_ENTER_RACEDAY, 0x77, false);
    // Neither mode has two cars, so there is no backup slot and the empty drift slot is the last
    // one.
    flow.Give({{MODE_GRIP, {{Car(21, MODE_GRIP), 1}}}, {MODE_DRIFT, {}}});
    Open(flow);
    flow.HandlePadAccept();
    ASSERT_EQ(flow.GetCurState(), HUBMAP_SELECTING_CAR_2);
    EXPECT_EQ(Screen()->GetSelectedHandle(), FEHubMapCarSelect::kNoCar) << "the placeholder";
    // Sound 18 marks the refusal, where an accepted car plays 1. The state, the index and the exit
    // point of -1 show that the flow neither moved on nor ended.
    EXPECT_EQ(Play([&] { flow.HandlePadAccept(); }).Id, 18);
    EXPECT_EQ(flow.GetCurState(), HUBMAP_SELECTING_CAR_2);
    EXPECT_EQ(flow.mCurrCarToSelect, 1);
    EXPECT_EQ(flow.GetExitPoint(), -1);
    EXPECT_EQ(Screen()->GetNumData(), 1) << "the slot's list is shown again";
    // Back still walks to the first slot.
    flow.HandlePadBack();
    EXPECT_EQ(flow.GetCurState(), HUBMAP_SELECTING_CAR_1);
    EXPECT_EQ(flow.mCurrCarToSelect, 0);
}

TEST_F(CarSelectTest, SplitScreenBackOutsLeaveOrHandTheChoiceBackToPlayerOne) {
    Flow flow(&mRig.mRoot, HUBMAP_CARSELECT_ENTER_RACEDAY_SPLITSCREEN, 0x77, false);
    // The constructor has already written the flag, as Start has not run yet. The extra
    // parentheses keep the macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(Values::sInts[(std::pair{static_cast<int>(DALHub::INT_IS_SPLIT_SCREEN), -1})], 1);
    flow.Give({{MODE_GRIP, {{Car(21, MODE_GRIP), 1}, {Car(22, MODE_GRIP), 1}}}});
    EXPECT_FALSE(flow.mCanSelectBackupCar) << "no backup in split screen";
    Open(flow);
    EXPECT_TRUE(FE::Object::IsScriptSet(kPackage, FEHubMapCarSelect::kPlayerGroup, FEHubMapCarSelect::kShow));
    // Player 1 done: the press-start child replaces the screen.
    flow.HandlePadAccept();
    EXPECT_EQ(flow.GetCurState(), HUBMAP_PLAYER2_PRESS_START);
    EXPECT_FALSE(flow.IsUnplugMessageAllowed());
    // The child flow is not run here; the test reports its start and its end itself. The 1 passed
    // below is the exit point the press-start flow gives when a second controller has joined.
    flow.HandleChildFlowStart();
    EXPECT_TRUE(flow.IsUnplugMessageAllowed());
    flow.HandleChildFlowDone(1);
    EXPECT_EQ(flow.mPlayerId, 1);
    EXPECT_EQ(mRig.LastQueuedPush(), kPackage);
    flow.HandleScreenConstructed();
    ASSERT_EQ(flow.GetCurState(), HUBMAP_SELECTING_CAR_1);
    // Player 2 backs out: player 1 chooses again.
    mRig.mRoot.SetPlayersJoystickPort(1, 2);
    flow.HandlePadBack();
    EXPECT_EQ(flow.mPlayerId, 0);
    EXPECT_EQ(mRig.mRoot.GetPlayersJoystickPort(1), -1);
    EXPECT_EQ(flow.GetNextState(), HUBMAP_CARSELECT_MAIN);
    flow.Go(HUBMAP_CARSELECT_MAIN);
    flow.HandleScreenConstructed();
    // Player 1 backs out: split screen ends, any controller is player 1's.
    flow.HandlePadBack();
    EXPECT_EQ(flow.GetExitPoint(), HUBMAP_CARSELECT_EXIT_BACK);
    // The flag was 1 at the start of this test, so 0 shows that backing out wrote it.
    EXPECT_EQ(Values::sInts[(std::pair{static_cast<int>(DALHub::INT_IS_SPLIT_SCREEN), -1})], 0);
    EXPECT_EQ(mRig.mRoot.GetPlayersJoystickPort(0), 4);
}

TEST_F(CarSelectTest, LeavingForwardMakesTheCurrentEventsHubCarTheCareerCar) {
    // The lookup goes in steps: event 0 has hash 0xB0, that hash is the index of the event's mode,
    // and the mode is drag. The hub's drag car, 31, is therefore the one to become the career car.
    Values::sInts[{DALHub::INT_EVENT_HASH, 0}] = 0xB0;
    Values::sInts[{INT_EVENT_MODE, 0xB0}] = DAL_EVENT_MODE_DRAG;
    Flow flow(&mRig.mRoot, HUBMAP_CARSELECT_ENTER_CAREER, 0x77, false);
    flow.Give({{MODE_GRIP, {{Car(21, MODE_GRIP), 1}}}, {MODE_DRAG, {{Car(31, MODE_DRAG), 1}}}});
    Open(flow);
    // With one car per mode there is no backup slot, and no wheelie events are set, so two accepts
    // finish the flow.
    flow.HandlePadAccept();
    flow.HandlePadAccept();
    ASSERT_EQ(flow.GetExitPoint(), HUBMAP_CARSELECT_EXIT_FORWARD);
    // Reaching the exit point is followed by this call, made here by hand, and the career car is
    // checked after it.
    flow.HandleFlowDone();
    EXPECT_EQ((Values::sInts[{DAL_CAREER_CAR, 0}]), 31) << "the drag event's car";
    mRig.mRoot.mCurrentLoadingState = FEManager::LS_LOADING_NONE;
}

} // namespace
