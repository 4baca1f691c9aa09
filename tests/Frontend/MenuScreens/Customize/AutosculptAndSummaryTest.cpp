// The sculpt screen and flow over the sample "FE_Autosculpt.fng": region
// lists by part, the default region only the first time, a region without
// zones, the slow and fast slider steps, the wind tunnel with a hood only
// and leaving it, leaving a part's sculpting, the tunnel's top speed in
// both units. The blueprint summary over "FeBlueprint_Summary.fng": pages
// flipped twice, a car without a record, units, the 150 mph line of the
// 70-150 row, a caller's title.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/FEUserProfile.hpp"
#include "FEng/FEMessageIds.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/FEBlueprintSummary.hpp"
#include "Frontend/MenuScreens/Customize/FE_Autosculpt.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/AutosculptSelectablePart.hpp"
#include "Frontend/StateManagers/Customize/FEAutosculptStateManager.hpp"
#include "Frontend/StateManagers/Customize/FEBlueprintSummaryStateManager.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/AutoSculpt.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Controls;

// Two fixtures drive the screens by hand: a rig pushes a sample package, the test sends pad
// messages or calls a state manager's handlers, and the outcome is read back from the screen, the
// package's objects, the cart or the flow's rows. A flow only queues its screen push, so a test
// that wants the screen starts the flow, takes the queued command, pushes the package itself and
// then reports the screen as constructed. Carts, the preview stack, functional zones, the clock
// and the units option are global, so the fixtures clear them or put them back around the tests
// that touch them.
constexpr const char *kSculpt = "FE_Autosculpt.fng";
constexpr const char *kSummary = "FeBlueprint_Summary.fng";

// Each byte becomes one UTF-16 unit with no UTF-8 decoding, so this suits ASCII text only.
std::u16string U(const std::string &s) {
    return std::u16string(s.begin(), s.end());
}

LanguageWriter::Label L(uint32_t hash, const std::string &text) {
    return {"", hash, U(text)};
}

// Bit 0 of Flags means hidden. An object the package lacks counts as not visible too, so a false
// result alone does not prove that the object exists.
bool Visible(const char *package, unsigned hash) {
    FEObject *o = FE::Object::FindObject(package, hash);
    return o && (o->Flags & 1u) == 0;
}

// A valid part of a slot (no database behind it).
DBCarPart Valid(uint16_t kitType = 0) {
    // The braces zero the remaining fields. The kit type goes into materialFlags, which is what
    // makes two body parts in the same slot give different region lists.
    DBCarPart p{};
    p.isValid = 1;
    p.materialFlags = kitType;
    return p;
}

class Sculpting : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        if (!gTheDALManager.Exists())
            gTheDALManager.Init();
        // The units option lives in the first profile.
        if (!UserProfile::spUserProfiles[0])
            UserProfile::Init();
        // Parts and carts outlive a test because they hang off globals. Emptying them here means
        // that counts and the top part start from nothing, whatever ran before.
        gCarCustomizeManager.DeActivate();
        ShoppingCart::ClearAllCarts();
        gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
        ASSERT_TRUE(mRig.AddSample(kSculpt));
        mGarage = std::make_unique<FeGarageMain>(nullptr);
        mGarage->mCarState = GARAGE_CAR_NONE;
        // With all zones off, a region has sliders only where a test asks for them through Zones.
        std::memset(AutoSculpt::mFunctionalZones, 0, sizeof AutoSculpt::mFunctionalZones);
        mTimer = RealTimer;
        // This read has to follow the profile's creation above, since the option is stored there.
        // The value is written back in TearDown.
        mUnits = DALInt(DAL_OPTIONS_SPEEDO_UNITS);
    }
    void TearDown() override {
        std::memset(AutoSculpt::mFunctionalZones, 0, sizeof AutoSculpt::mFunctionalZones);
        gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
        ShoppingCart::ClearAllCarts();
        gCarCustomizeManager.DeActivate();
        mRig.TakeQueuedCommands();
        RealTimer = mTimer;
        gTheDALManager.SetInt(DAL_OPTIONS_SPEEDO_UNITS, mUnits);
        mGarage.reset();
        EventSys::Flush(0);
        EventSys::ClearQueues(-1);
    }
    // Zones 1 to n of a car region take a morph target.
    static void Zones(AutoSculptRegionID region, int n) {
        // Zone indexes here start at 1, so entry 0 is left alone, and n = 0 sets nothing. The
        // helper only switches zones on, so going to fewer zones needs the table cleared first.
        for (int z = 1; z <= n; ++z)
            AutoSculpt::mFunctionalZones[region][z] = true;
    }
    FE_Autosculpt *Open() {
        // The instance pointer is read after the push, which constructs the screen. EXPECT is used
        // because a gtest ASSERT cannot return from a function with a result; callers assert the
        // pointer instead.
        EXPECT_NE(mRig.Push(kSculpt), nullptr);
        return FE_Autosculpt::sInstance;
    }
    // The first message after a setup builds the sliders.
    static void Build(FE_Autosculpt *screen) { screen->NotificationMessage(0xC98356BAu, nullptr, 0, 0); }
    Rig mRig;
    std::unique_ptr<FeGarageMain> mGarage;
    Timer mTimer;
    int mUnits = 0;
};

// Expected names stand in list order, and a list's region values simply count up from 0. Both body
// cases use the same slot and differ only in the kit type, which isolates the wide body rule.
TEST_F(Sculpting, RegionListsFollowThePartAndWideBodyKitsHaveNone) {
    FE_Autosculpt *screen = Open();
    ASSERT_NE(screen, nullptr);
    struct Case {
        CAR_SLOT_ID slot;
        uint16_t kit;
        std::vector<uint32_t> names;
    } cases[] = {
        {CARSLOTID_BODY, KIT_TYPE_AUTOSCULPT, {0xF7DDE573u, 0x3BAC06D4u, 0x9AA275CDu}},
        {CARSLOTID_BODY, KIT_TYPE_WIDEBODY, {}},
        {CARSLOTID_WHEEL_REAR, 0, {0xD2AA033Du, 0x5898FC7Eu}},
        {CARSLOTID_TIRE_FRONT, 0, {0xB10B499Cu, 0x0A6F9EBDu}},
        {CARSLOTID_HOOD, 0, {}},
    };
    for (const Case &c : cases) {
        AutosculptSelectablePart part(Valid(c.kit), c.slot);
        screen->Setup(&part, 0);
        const FERegionList &list = screen->GetRegionList();
        // This must stop the test on a mismatch: the loop below indexes the expected names by the
        // screen's count and would otherwise read past their end.
        ASSERT_EQ(list.numRegions, static_cast<int>(c.names.size())) << c.slot << " kit " << c.kit;
        for (int i = 0; i < list.numRegions; ++i) {
            EXPECT_EQ(list.HALID[i], c.names[static_cast<size_t>(i)]);
            EXPECT_EQ(list.regions[i], static_cast<FeCust::SELECTABLE_REGION>(i));
        }
        // A wind-tunnel region name takes no list.
        screen->Setup(&part, 0x7F99970Cu);
        EXPECT_EQ(screen->GetRegionList().numRegions, 0);
    }
    // The parts above lived only inside the loop, so the screen is given none before it goes on
    // existing without them.
    screen->Setup(nullptr, 0);
}

// The front gets two zones and the rear three, so the number of sliders tells which region was
// built. The region index goes 1 (default), 0 after a left trigger, 1 after another left
// (wrapped), then 0 after a right (wrapped the other way).
TEST_F(Sculpting, TheDefaultRegionIsTakenTheFirstTimeOnlyAndTriggersWrap) {
    Zones(RegionRimsFront, 2);
    Zones(RegionRimsRear, 3);
    FE_Autosculpt *screen = Open();
    ASSERT_NE(screen, nullptr);
    // The preview stack owns a pushed part and deletes it when emptied, so the part comes from new
    // and is not deleted here.
    auto *part = new AutosculptSelectablePart(Valid(), CARSLOTID_WHEEL_REAR);
    gCarCustomizeManager.PushPart(part, PLAYER_1);
    screen->Setup(part, 0);
    Build(screen);
    ASSERT_TRUE(screen->IsPopulated());
    EXPECT_EQ(screen->GetCurrentRegionIndex(), 1) << "a rear wheel starts on the rear";
    EXPECT_EQ(screen->GetNumData(), 3) << "three zones of the rear rims";

    // Play runs the action and reports the sound it started, which differs by direction: 13 for
    // the left trigger, 14 for the right.
    const Played left = Play([&] { screen->NotificationMessage(PAD_LTRIGGER, nullptr, 0, 0); });
    EXPECT_EQ(left.Id, 13);
    EXPECT_FALSE(screen->IsPopulated()) << "set up again";
    Build(screen);
    EXPECT_EQ(screen->GetCurrentRegionIndex(), 0) << "the default is not taken again";
    EXPECT_EQ(screen->GetNumData(), 2);
    screen->NotificationMessage(PAD_LTRIGGER, nullptr, 0, 0);
    Build(screen);
    EXPECT_EQ(screen->GetCurrentRegionIndex(), 1) << "back from the first wraps to the last";
    const Played right = Play([&] { screen->NotificationMessage(PAD_RTRIGGER, nullptr, 0, 0); });
    EXPECT_EQ(right.Id, 14);
    Build(screen);
    EXPECT_EQ(screen->GetCurrentRegionIndex(), 0);
}

TEST_F(Sculpting, ARegionWithoutZonesShowsNoSlidersAndHidesTheZoneHeader) {
    FE_Autosculpt *screen = Open();
    ASSERT_NE(screen, nullptr);
    // Both rounds use the same screen, with the empty region first. The second round therefore
    // also shows that a later setup brings back what the empty one hid.
    for (int zones : {0, 2}) {
        std::memset(AutoSculpt::mFunctionalZones, 0, sizeof AutoSculpt::mFunctionalZones);
        Zones(RegionHoods, zones);
        gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
        auto *part = new AutosculptSelectablePart(Valid(), CARSLOTID_HOOD);
        gCarCustomizeManager.PushPart(part, PLAYER_1);
        screen->Setup(part, 0);
        Build(screen);
        EXPECT_EQ(screen->GetNumData(), zones);
        EXPECT_EQ(Visible(kSculpt, FE_Autosculpt::kZoneHeader), zones != 0) << zones;
        EXPECT_EQ(
            FE::Object::IsScriptSet(kSculpt, FE_Autosculpt::kNoZonesText, FEHash(zones ? "HIDE" : "SHOW")),
            true)
            << zones;
        // The set script follows the zone count, so two zones give SET_2, while an empty region
        // falls back to SET_3.
        EXPECT_TRUE(FE::Object::IsScriptSet(kSculpt, FE_Autosculpt::kZoneSet,
                                            FE::String::HashString("SET_%d", zones ? zones : 3)));
        // The third marker shows only when there is no zone list at all.
        EXPECT_TRUE(FE::Object::IsScriptSet(kSculpt, FE_Autosculpt::kZoneMarkers[2],
                                            FEHash(zones ? "HIDE" : "SHOW")));
    }
}

TEST_F(Sculpting, HeldRightStepsSlowlyFirstThenFastWhilePressesComeWithinTheRepeatTime) {
    Zones(RegionHoods, 1);
    FE_Autosculpt *screen = Open();
    ASSERT_NE(screen, nullptr);
    auto *part = new AutosculptSelectablePart(Valid(), CARSLOTID_HOOD);
    // A hood has no region list, yet its amount still needs a region to be stored under; the
    // slider and the part both use REGION_FRONT_BUMPER for it.
    part->SetSculptZoneAmount(AutoSculptRegion::SculptZone0, 0.0f, FeCust::REGION_FRONT_BUMPER);
    part->mAlreadyInitialized[0] = true; // keep the test's shape when built
    gCarCustomizeManager.PushPart(part, PLAYER_1);
    screen->Setup(part, 0);
    Build(screen);
    ASSERT_EQ(screen->GetNumData(), 1);
    // The slider object belongs to the build just done. Another setup would rebuild the sliders,
    // so its increments are set here and no setup follows.
    auto *slider = static_cast<AS_Slider *>(screen->Current()->GetWidget());
    // The test has no attribute database: steps as the disc's settings give.
    slider->mSlowIncrement = 0.02f;
    slider->mFastIncrement = 0.08f;
    // Press times in ticks of 1/4000 s: 0.1 s apart, then a 0.2 s gap.
    const int32_t start = 400000;
    // A press is fast when the one before it was 0.1 s ago and slow when the gap is 0.2 s, so the
    // repeat time lies between the two. The slider should read 0.02, 0.10, 0.18, 0.20 and 0.28
    // after the five presses.
    const struct {
        int32_t at;
        bool fast;
    } presses[] = {{0, false}, {400, true}, {800, true}, {1600, false}, {2000, true}};
    float expected = 0.0f;
    for (const auto &p : presses) {
        // The clock is moved by hand before each press, because the screen measures the gap
        // between presses from RealTimer.
        RealTimer = Timer(start + p.at);
        screen->NotificationMessage(PAD_RIGHT, nullptr, 0, 0);
        expected += p.fast ? slider->mFastIncrement : slider->mSlowIncrement;
        EXPECT_NEAR(slider->m_fSliderVal, expected, 1e-5f) << p.at;
        EXPECT_NEAR(part->GetSculptZoneAmount(AutoSculptRegion::SculptZone0, FeCust::REGION_FRONT_BUMPER),
                    expected, 1e-5f)
            << "the amount goes into the part at once";
    }
    EXPECT_TRUE(AutoSculpt::mFastSculptEnabled) << "the move reshapes the car fast";
}

TEST_F(Sculpting, AWindTunnelWithOnlyAHoodHidesItsButtonsIgnoresTriggersAndBackKeepsThePart) {
    Zones(RegionHoods, 2);
    // The cart takes ownership of the hood. It is filled before the flow is made, since the flow
    // counts its wind tunnel parts from the cart and is asked for that count before Start.
    ShoppingCart::sCarts[PLAYER_1].AddPartToCart(new AutosculptSelectablePart(Valid(), CARSLOTID_HOOD), true);
    DALVehicleCommands::CarInfo car;
    // The last argument selects the wind tunnel, which works on the cart's parts; with false the
    // flow sculpts the part on top of the preview stack.
    FEAutosculptStateManager flow(&mRig.mRoot, car, true);
    EXPECT_EQ(flow.GetNumWindTunnelParts(), 1);
    EXPECT_EQ(flow.GetWindTunnelIdx(), WIND_TUNNEL_HOOD);
    // Read the double negative as a plain claim: one hood in the cart is enough for
    // HasAutosculptableParts to be true.
    EXPECT_FALSE(FEAutosculptStateManager::HasAutosculptableParts() == false);
    flow.Start();
    EXPECT_EQ(mRig.LastQueuedPush(), kSculpt);
    mRig.TakeQueuedCommands();
    FE_Autosculpt *screen = Open();
    ASSERT_NE(screen, nullptr);
    // Start only queued the push, so the flow is told about the screen once it exists. The state,
    // the hidden buttons and the previewed hood are checked after this call.
    flow.HandleScreenConstructed();
    EXPECT_EQ(flow.GetCurState(), STATE_HOODS);
    for (unsigned b : FE_Autosculpt::kBumperButtons)
        EXPECT_FALSE(Visible(kSculpt, b)) << std::hex << b;
    for (unsigned p : FE_Autosculpt::kZoneSwitchPrompts)
        EXPECT_FALSE(Visible(kSculpt, p)) << std::hex << p;
    ISelectablePart *top = gCarCustomizeManager.GetTopPart(PLAYER_1);
    ASSERT_NE(top, nullptr) << "the cart's hood is previewed";
    // With a single part there is nothing to switch to. Comparing the pointer, not just the slot,
    // shows that the hood was not taken off and previewed again as a new object.
    flow.HandleRTrigger();
    flow.HandleLTrigger();
    EXPECT_EQ(gCarCustomizeManager.GetTopPart(PLAYER_1), top) << "the triggers do nothing";
    EXPECT_EQ(ShoppingCart::sCarts[PLAYER_1].GetNumItems(), 1);

    // The count is 1 before and after, so it catches a lost or doubled hood. The slot lookup
    // further down then shows that the remaining item really is the hood.
    const int items = ShoppingCart::sCarts[PLAYER_1].GetNumItems();
    flow.HandlePadBack();
    EXPECT_EQ(gCarCustomizeManager.GetTopPart(PLAYER_1), nullptr);
    EXPECT_EQ(ShoppingCart::sCarts[PLAYER_1].GetNumItems(), items) << "the hood went back into the cart";
    EXPECT_NE(ShoppingCart::sCarts[PLAYER_1].IsPartTypeInCart(CARSLOTID_HOOD), nullptr);
    EXPECT_EQ(flow.GetExitPoint(), 1);
}

TEST_F(Sculpting, BackFromAPartsSculptingDiscardsItAndAcceptCartsIt) {
    Zones(RegionSpoilers, 1);
    DALVehicleCommands::CarInfo car;
    // Back ends with an empty cart and exit point 1, accept with one item and exit point 0. Either
    // way the preview stack ends up empty: the part is dropped or moves into the cart.
    for (bool accept : {false, true}) {
        ShoppingCart::ClearAllCarts();
        gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
        auto *part = new AutosculptSelectablePart(Valid(), CARSLOTID_SPOILER);
        gCarCustomizeManager.PushPart(part, PLAYER_1);
        // The part must already be on the preview stack, as Start takes the state from it: a
        // spoiler leads to STATE_SPOILERS. No screen is pushed in this test; the handlers run on
        // the flow alone.
        FEAutosculptStateManager flow(&mRig.mRoot, car, false);
        flow.Start();
        EXPECT_EQ(flow.GetCurState(), STATE_SPOILERS);
        accept ? flow.HandlePadAccept() : flow.HandlePadBack();
        EXPECT_EQ(gCarCustomizeManager.GetTopPart(PLAYER_1), nullptr) << accept;
        EXPECT_EQ(ShoppingCart::sCarts[PLAYER_1].GetNumItems(), accept ? 1 : 0) << accept;
        EXPECT_EQ(flow.GetExitPoint(), accept ? 0 : 1);
        mRig.TakeQueuedCommands();
    }
    EXPECT_EQ(FEAutosculptStateManager::GetAutosculptState(CARSLOTID_BODY), STATE_FRONTBUMPER);
    EXPECT_EQ(FEAutosculptStateManager::GetAutosculptState(CARSLOTID_ROOF), STATE_TOP);
    // A slot with no sculpting state of its own gives -1, so callers must check the result before
    // using it as a state.
    EXPECT_EQ(FEAutosculptStateManager::GetAutosculptState(CARSLOTID_SKIRT_RIGHT), -1);
}

// The screen set up on its sample package, its sliders built, moved and
// left across the regions, finds every object it looks up.
TEST_F(Sculpting, TheScreenFindsEveryObjectItBindsInItsSamplePackage) {
    Zones(RegionFrontBumper, 3);
    // Recording has to begin before the screen opens, or the lookups made while it is constructed
    // would go unnoticed.
    FengRig::MissedLookups missed;
    FE_Autosculpt *screen = Open();
    ASSERT_NE(screen, nullptr);
    auto *part = new AutosculptSelectablePart(Valid(KIT_TYPE_AUTOSCULPT), CARSLOTID_BODY);
    gCarCustomizeManager.PushPart(part, PLAYER_1);
    screen->Setup(part, 0);
    Build(screen);
    ASSERT_EQ(screen->GetNumData(), 3);
    // The messages move a slider both ways and the selection down and back. The right trigger then
    // leaves the only region with zones, so the next build also covers the layout without sliders.
    for (unsigned message : {PAD_RIGHT, PAD_DOWN, PAD_LEFT, PAD_UP, PAD_RTRIGGER})
        screen->NotificationMessage(message, nullptr, 0, 0);
    Build(screen);
    screen->UpdateWindTunnelStats(0.5f, 0.4f, 0, 0, 1.25f, 0, 100.0f, 0, 0);
    // A row takes its group where the package has no highlight object.
    std::set<std::string> left = missed.TakeBesidesTheOptionalOnes();
    // Each row's highlight is an accepted miss. The text must match the recorder's wording
    // exactly, and erasing one that was never recorded does nothing.
    for (int n = 1; n <= 3; ++n) {
        char miss[64];
        std::snprintf(miss, sizeof miss, "%s has no 0x%08X", kSculpt,
                      FE::String::HashString("WIDGET_HIGHLIGHT_%d", n));
        left.erase(miss);
    }
    EXPECT_EQ(left, std::set<std::string>{});
}

TEST_F(Sculpting, TheTunnelsTopSpeedIsConvertedOnlyWithMetricUnits) {
    // The three labels differ in their unit, so the text on screen shows which label was chosen as
    // well as the converted number.
    Texts texts{{L(0x30A6B176u, "{0:f.3} KM/H"), L(0x199F9378u, "{0:f.3} MPH"), L(0x365745A8u, "{0:f.2} G")}};
    FE_Autosculpt *screen = Open();
    ASSERT_NE(screen, nullptr);
    const float mph = 100.0f;
    // 1 is metric and 0 imperial: 100 mph reads 160.931 KM/H, then 100.000 MPH. Imperial comes
    // last on purpose, because the check at the end of the test expects MPH.
    for (int units : {1, 0}) {
        gTheDALManager.SetInt(DAL_OPTIONS_SPEEDO_UNITS, units);
        screen->UpdateWindTunnelStats(0.5f, 0.4f, 0, 0, 1.25f, 0, mph, 0, 0);
        char expected[32];
        // The product is taken in float and widened only for printing, so that it rounds as a
        // float conversion does.
        std::snprintf(expected, sizeof expected, units == 1 ? "%.3f KM/H" : "%.3f MPH",
                      static_cast<double>(units == 1 ? mph * 1.60931f : mph));
        EXPECT_EQ(TextOf(kSculpt, FE_Autosculpt::kTopSpeed), expected) << units;
        EXPECT_EQ(TextOf(kSculpt, FE_Autosculpt::kLateralGrip), "1.25 G");
    }
    // Every rebuild of the garage car while the screen is up refreshes the
    // figures (a car without vehicle data has none: zeros).
    FE::String::Printf(kSculpt, FE_Autosculpt::kTopSpeed, "{0:s}", "none");
    // The handle matches no car, so the rebuild has no figures to show. The placeholder text
    // written just before must turn into zeros, which proves that the rebuild itself refreshed the
    // screen.
    gCarCustomizeManager.Activate(0xDEADBEEFu, BLUEPRINT1);
    gCarCustomizeManager.ResetPreview(false);
    EXPECT_EQ(TextOf(kSculpt, FE_Autosculpt::kTopSpeed), "0.000 MPH");
}

// ---- The blueprint summary

class Summary : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gTheDALManager.Exists())
            gTheDALManager.Init();
        // The units option lives in the first profile.
        if (!UserProfile::spUserProfiles[0])
            UserProfile::Init();
        ASSERT_TRUE(mRig.AddSample(kSummary));
        mUnits = DALInt(DAL_OPTIONS_SPEEDO_UNITS);
    }
    void TearDown() override {
        mRig.TakeQueuedCommands();
        gTheDALManager.SetInt(DAL_OPTIONS_SPEEDO_UNITS, mUnits);
    }
    // A flow on its screen, in its physics page.
    void Open(FEBlueprintSummaryStateManager &flow) {
        // Figures a test wants to see must be set before this call, as the pages take their rows
        // from them. Afterwards the flow stands on the physics page.
        flow.Start();
        ASSERT_EQ(mRig.LastQueuedPush(), "FEBlueprint_Summary.fng");
        mRig.TakeQueuedCommands();
        ASSERT_NE(mRig.Push(kSummary), nullptr) << "names match without regard to case";
        flow.HandleScreenConstructed();
    }
    // Label and value are joined as "WEIGHT=900 LB", so comparing two lists covers order, labels
    // and values at once.
    static std::vector<std::string> Rows(const FEBlueprintSummaryStateManager &flow) {
        std::vector<std::string> v;
        for (const bpsRow *r : flow.GetRows())
            v.push_back(std::string(r->mHeader) + "=" + r->mData);
        return v;
    }
    // The name hash is the title a caller passes in; 0 leaves the flow to work one out.
    static DALVehicleCommands::CarInfo Car(DALVehicleCommands::RaceMode mode, uint32_t name = 0) {
        DALVehicleCommands::CarInfo c;
        c.handle = 0xFFFFFFF0u; // no such car
        c.mode = mode;
        c.carNameHash = name;
        return c;
    }
    Rig mRig;
    int mUnits = 0;
    // As a member, this keeps the texts in place for the whole test. Both unit variants are
    // present, so a wrong choice of label shows up as wrong text.
    Texts mTexts{{L(0x8F415DB3u, "TOP SPEED"), L(0x10193B92u, "110-240"), L(0xAA8CAC29u, "70-150"),
                  L(0xB33CC978u, "NOT REACHED"), L(0xDEDF6E62u, "{0:f.2} S"), L(0x30A6B176u, "{0:f.1} KMH"),
                  L(0x199F9378u, "{0:f.1} MPH"), L(0x69F82984u, "WEIGHT"), L(0x2B3D8945u, "{0:f.0} KG"),
                  L(0x084A1A74u, "{0:f.0} LB"), L(0x82789E60u, "CREATOR")}};
};

TEST_F(Summary, FlippingTwiceShowsTheSamePhysicsRowsAndACarWithoutARecordStillHasAPage) {
    FEBlueprintSummaryStateManager flow(&mRig.mRoot, Car(DALVehicleCommands::MODE_DRAG), 0);
    // This starts before the screen opens and is read after both pages have been shown, so it
    // covers the lookups of either page.
    FengRig::MissedLookups missed;
    Open(flow);
    EXPECT_EQ(flow.GetCurState(), BPSUMMARY_PHYSICS);
    EXPECT_STREQ(flow.GetCreatorName(), "") << "no record: no creator";
    const std::vector<std::string> physics = Rows(flow);
    ASSERT_FALSE(physics.empty());
    EXPECT_EQ(physics[1], "CREATOR=");
    const Played flip = Play([&] { flow.HandlePadButton4(); });
    EXPECT_EQ(flip.Id, 1);
    EXPECT_EQ(flow.GetCurState(), BPSUMMARY_PERSONAL);
    EXPECT_NE(Rows(flow), physics);
    flow.HandlePadButton4();
    EXPECT_EQ(Rows(flow), physics) << "no row lost or repeated";
    // Each shown row has its label and value; slots past the rows are hidden.
    const int shown = static_cast<int>(physics.size());
    // Slots are numbered from 1: with a page of five rows, DATA_1 to DATA_5 would be visible and
    // the rest hidden.
    for (int n = 1; n <= FEBlueprintSummary::kNumRows; ++n) {
        const unsigned data = FE::String::HashString("DATA_%d", n);
        EXPECT_EQ(Visible(kSummary, data), n <= shown) << n;
    }
    EXPECT_EQ(missed.TakeBesidesTheOptionalOnes(), std::set<std::string>{}) << "every object the pages bind";
    const Played back = Play([&] { flow.HandlePadBack(); });
    EXPECT_EQ(back.Id, 2);
}

TEST_F(Summary, UnitsChangeLabelsAndValuesButNotTheRows) {
    FEBlueprintSummaryStateManager flow(&mRig.mRoot, Car(DALVehicleCommands::MODE_SPEED), 0);
    // The weight is held in pounds. It prints as 900 LB, and in metric as 900 * 0.45359 = 408.2,
    // rounded to 408 KG.
    flow.GetFigures()->mPhysicsWeight = 900.0f;
    Open(flow);
    gTheDALManager.SetInt(DAL_OPTIONS_SPEEDO_UNITS, 0);
    // Changing the option does not alter rows already built; the refresh builds them again in the
    // new units.
    flow.RefreshScreen();
    const std::vector<std::string> imperial = Rows(flow);
    gTheDALManager.SetInt(DAL_OPTIONS_SPEEDO_UNITS, 1);
    flow.RefreshScreen();
    const std::vector<std::string> metric = Rows(flow);
    ASSERT_EQ(metric.size(), imperial.size());
    EXPECT_NE(metric, imperial);
    char pounds[32], kilograms[32];
    std::snprintf(pounds, sizeof pounds, "WEIGHT=%.0f LB", 900.0);
    std::snprintf(kilograms, sizeof kilograms, "WEIGHT=%.0f KG", static_cast<double>(900.0f * 0.45359f));
    EXPECT_EQ(imperial[2], pounds);
    EXPECT_EQ(metric[2], kilograms);
}

TEST_F(Summary, BelowOneHundredAndFiftyMphTheSeventyToOneFiftyRowSaysNotReached) {
    gTheDALManager.SetInt(DAL_OPTIONS_SPEEDO_UNITS, 0);
    // The two speeds sit on either side of the limit, which is inclusive: 149 gives NOT REACHED,
    // while exactly 150 shows the time, 12.50 S.
    for (float top : {149.0f, 150.0f}) {
        FEBlueprintSummaryStateManager flow(&mRig.mRoot, Car(DALVehicleCommands::MODE_SPEED), 0);
        DALVehicleCommands::GetBlueprintSummary *f = flow.GetFigures();
        f->mContent[DALVehicleCommands::GetBlueprintSummary::PhysicsSpeedTopSpeed] = top;
        f->mContent[DALVehicleCommands::GetBlueprintSummary::PhysicsSpeed70to150] = 12.5f;
        Open(flow);
        std::string row;
        // rfind with position 0 tests for a prefix. If no row matches, the string stays empty and
        // the comparison below fails.
        for (const std::string &r : Rows(flow))
            if (r.rfind("70-150=", 0) == 0)
                row = r;
        char time[32];
        std::snprintf(time, sizeof time, "70-150=%.2f S", 12.5);
        EXPECT_EQ(row, top < 150.0f ? std::string("70-150=NOT REACHED") : std::string(time)) << top;
        mRig.TakeQueuedCommands();
    }
}

TEST_F(Summary, ACallersTitleIsKeptAndOnlyNoneOrTheFallbackIsWorkedOut) {
    const uint32_t fallback = FEBlueprintSummaryStateManager::kNoName;
    // 0x12345678 comes back unchanged. Both 0 and the fallback are worked out afresh, and with no
    // vehicle behind the car that ends in the fallback again.
    for (uint32_t given : {0x12345678u, 0u, fallback}) {
        FEBlueprintSummaryStateManager flow(&mRig.mRoot, Car(DALVehicleCommands::MODE_GRIP, given), 0);
        Open(flow);
        EXPECT_EQ(flow.GetCarNameHash(), given == 0x12345678u ? given : fallback)
            << std::hex << given << ": no vehicle to name it";
        mRig.TakeQueuedCommands();
    }
}

} // namespace
