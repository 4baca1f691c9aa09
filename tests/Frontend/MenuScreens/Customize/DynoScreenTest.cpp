// The dyno screen on the sample disc's "FEDyno.fng" with a sample car in
// the garage's customisation: the rows each mode writes and hides, the
// switches it sets for the test run, the measured rows each mode fills
// from the results on "yo" (a drift car none, a slow car the text for a
// speed it never reached), and leaving before the results.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"
#include "tests/Frontend/SampleDatabase.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/FEUserProfile.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Common/FETreeDataTable.hpp"
#include "Frontend/MenuScreens/Customize/FEDyno.hpp"
#include "Frontend/StateManagers/Customize/FECustomizeStateManager.hpp"
#include "Generated/Messages/MDynoResults.hpp"
#include "Misc/MainLoop.hpp"
#include "Physics/PVehicle.hpp"
#include "Physics/PerformanceTables.hpp"
#include "Physics/behaviors/Dynometer.hpp"
#include "Support/DALSupport.hpp"
#include "Nokra/bStringHash.hpp"
#include "eventsys/EventSys.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Controls;
using Attrib::StringToKey;

constexpr const char *kPkg = "FEDyno.fng";
// Label hashes of the number formats. mTexts gives them their texts, so an expected row such as
// "5.25 S" depends on both.
constexpr unsigned kTimeFormat = 0xDEDF6E62u;
constexpr unsigned kMphFormat = 0x199F9378u;
constexpr unsigned kFeetFormat = 0x76A976ADu;

std::string Row(int n) {
    return TextOf(kPkg, FE::String::HashString("DATA_%d", n));
}

// An object that is not found counts as not visible, so a wrong name fails where a row is expected
// to show.
bool Visible(const char *format, int n) {
    FEObject *obj = FE::Object::FindObject(kPkg, FE::String::HashString(format, n));
    return obj && !(obj->Flags & 1u);
}

class DynoScreenTest : public ::testing::Test {
protected:
    // The database is loaded before the stable is filled and searched for the stock car, and the
    // custom car must exist before the manager can be activated on it.
    void SetUp() override {
        EventTest::Start();
        ASSERT_TRUE(mDb.Load());
        Physics::Info::Init();
        // The manager is global and outlives a test, so only the first one to get here initialises
        // it.
        if (!gTheDALManager.mInited)
            gTheDALManager.Init();
        ASSERT_TRUE(mRig.AddSample(kPkg));
        UserProfile &profile = DALTest::EnsureProfile();
        mStable = &profile.GetCarStable();
        mStable->Default();
        const FECarRecord *stock = mStable->GetStockCarRecord(StringToKey("vantor"));
        ASSERT_NE(stock, nullptr);
        mCar = mStable->CreateNewCustomCar(stock->Handle);
        ASSERT_NE(mCar, nullptr);
        gCarCustomizeManager.Activate(mCar->Handle, BLUEPRINT1);
        ASSERT_TRUE(CarCustomizeManager::IsCustomizeManagerActive());
        // Fixes the distance unit, as the expected texts are in feet. TearDown clears the setting
        // again.
        DALTest::SetInt(INT_DISTANCE_UNITS, 0);
    }
    void TearDown() override {
        // Tests that pop the screen themselves set mScreen to null, so it is not popped twice.
        // Events still queued are flushed after the screen has gone.
        if (mScreen)
            mRig.Pop(mScreen);
        EventSys::Flush(0);
        gCarCustomizeManager.DeActivate();
        // The manager's car data must go before this test's database does.
        gCarCustomizeManager.ThePVehicle =
            Attrib::Gen::pvehicle(static_cast<const Attrib::Collection *>(nullptr));
        gCarCustomizeManager.TuningCar = nullptr;
        DALTest::ClearInt(INT_DISTANCE_UNITS);
        if (mStable)
            mStable->DeleteAllCars();
        // The switches are globals. They are reset here as well, so that a test that failed
        // halfway does not pass them on to the next.
        Tweak_RunDyno = 0;
        Tweak_FullSpeedMode = 0;
        Tweak_DisplayFrameInFullSpeedMode = 0;
        Tweak_DynoOptimization = FEDyno::kIdleOptimization;
    }
    FEDyno *Open(BluePrintType mode) {
        // The mode is set on the car and again in the CarInfo below, and the two have to agree.
        // The checks here are EXPECT because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(mCar->SetMode(mode));
        mScreen = mRig.Push(kPkg);
        EXPECT_NE(mScreen, nullptr);
        FEDyno *dyno = FEDyno::sInstance;
        EXPECT_NE(dyno, nullptr);
        if (!dyno)
            return nullptr;
        // Drops what the push sent, so that messages taken after Open come from Setup.
        mRig.TakePackageMessages();
        DALVehicleCommands::CarInfo info;
        info.handle = mCar->Handle;
        // The cast relies on both enums using the same value for a mode.
        info.mode = static_cast<DALVehicleCommands::RaceMode>(mode);
        dyno->Setup(info);
        return dyno;
    }
    static void Report(float topSpeed) {
        // By the rows they end up in: top speed, the two times of grip rows 6 and 7, the 40 shown
        // in feet, a time added to the 12.5 in the speed challenge's row 9, that mode's row 8,
        // then drag rows 7, 6 and 8. Post queues the message and Flush delivers it.
        MDynoResults(topSpeed, 5.25f, 12.5f, 40.0f, 4.0f, 9.75f, 2.5f, 14.0f, 98.0f)
            .Post(EventSys::Hash32("yo"));
        EventSys::Flush(0);
    }

    Texts mTexts{{LanguageWriter::MakeLabel(kTimeFormat, u"{0:f.2} S"),
                  LanguageWriter::MakeLabel(kMphFormat, u"{0:f.1} MPH"),
                  LanguageWriter::MakeLabel(kFeetFormat, u"{0:f.1} FT"),
                  LanguageWriter::MakeLabel(FEDyno::kPlaceholderFormat, u"--"),
                  LanguageWriter::MakeLabel(FEDyno::kNoTopSpeedText, u"NOT REACHED")}};
    // Members are destroyed last to first, so the rig goes before the database and the texts.
    SampleDatabase mDb;
    Rig mRig;
    FEPlayerCarDB *mStable = nullptr;
    FECarRecord *mCar = nullptr;
    FEPackage *mScreen = nullptr;
};

TEST_F(DynoScreenTest, EachModeWritesItsRowsHidesTheRestAndStartsTheFullSpeedTest) {
    struct Case {
        BluePrintType mode;
        int rows;
    };
    // Nine, seven, eight and nine rows, so each round but the last two differs in what it must
    // hide from the one before it.
    for (const Case &c : {Case{BLUEPRINT_GRIP, 9}, Case{BLUEPRINT_DRIFT, 7}, Case{BLUEPRINT_DRAG, 8},
                          Case{BLUEPRINT_SPEED_CHALLENGE, 9}}) {
        FEDyno *dyno = Open(c.mode);
        ASSERT_NE(dyno, nullptr);
        EXPECT_EQ(dyno->GetRowsWritten(), c.rows) << c.mode;
        const std::vector<unsigned> sent = mRig.TakePackageMessages();
        // The layout message is numbered two below the row count: 9 rows send SET_7, 7 send SET_5
        // and 8 send SET_6.
        EXPECT_TRUE(Has(sent, FE::String::HashString("SET_%d", c.rows - 2))) << c.mode;
        EXPECT_TRUE(Has(sent, bStringHash("LOADING"))) << c.mode;
        for (int n = 1; n <= FEDyno::kNumRows; ++n) {
            EXPECT_EQ(Visible("DATA_%d", n), n <= c.rows) << c.mode << " row " << n;
            EXPECT_EQ(Visible("HEADER_DATA_%d", n), n <= c.rows) << c.mode << " row " << n;
        }
        for (unsigned hidden :
             {0x82F7F8A7u, FEHashUpper("TORQUE_DATA"), 0x2E9FFD15u, FEHashUpper("HORSEPOWER_DATA")}) {
            FEObject *obj = FE::Object::FindObject(kPkg, hidden);
            ASSERT_NE(obj, nullptr) << std::hex << hidden;
            EXPECT_TRUE(obj->Flags & 1u) << std::hex << hidden << " is hidden";
        }
        // Row 6 is the first measured row outside drift and shows the placeholder until the
        // results come. For a drift car this line asks nothing of the text.
        EXPECT_EQ(Row(6), c.mode == BLUEPRINT_DRIFT ? Row(6) : "--") << "a measured row waits: " << c.mode;
        EXPECT_EQ(Tweak_RunDyno, 1);
        EXPECT_EQ(Tweak_FullSpeedMode, 1);
        EXPECT_EQ(Tweak_DisplayFrameInFullSpeedMode, 1);
        // While the run is on, this switch holds the blueprint type itself.
        EXPECT_EQ(Tweak_DynoOptimization, static_cast<int>(c.mode));
        EXPECT_GT(dyno->GetPerformance()
                      .absolutePerformanceStats.performanceTypeMap[Physics::PERFORMANCE_SIMPLE_HORSEPOWER],
                  0.0f)
            << "the computed figures";
        // Each round opens a new screen. Setting mScreen to null keeps TearDown from popping this
        // one again.
        mRig.Pop(mScreen);
        mScreen = nullptr;
    }
}

TEST_F(DynoScreenTest, TheResultsFillEachModesMeasuredRowsAndEndTheFullSpeedRun) {
    struct Case {
        BluePrintType mode;
        float topSpeed;
        std::vector<std::pair<int, std::string>> rows; // DATA_n and its text after the results
    };
    // The figures come from Report. Grip row 8 is 40 metres in feet, 40 * 3.2808 = 131.2, and the
    // speed challenge's row 9 is 12.5 + 4.0 = 16.50. At a top speed of 149.5 row 8 reads NOT
    // REACHED, though Report still sends 9.75 for it.
    const std::vector<Case> cases = {
        {BLUEPRINT_GRIP, 160.0f, {{6, "5.25 S"}, {7, "12.50 S"}, {8, "131.2 FT"}}},
        {BLUEPRINT_DRAG, 160.0f, {{6, "14.00 S"}, {7, "2.50 S"}, {8, "98.0 MPH"}}},
        {BLUEPRINT_SPEED_CHALLENGE,
         160.0f,
         {{6, "160.0 MPH"}, {7, "12.50 S"}, {8, "9.75 S"}, {9, "16.50 S"}}},
        {BLUEPRINT_SPEED_CHALLENGE, 149.5f, {{6, "149.5 MPH"}, {8, "NOT REACHED"}}},
    };
    for (const Case &c : cases) {
        FEDyno *dyno = Open(c.mode);
        ASSERT_NE(dyno, nullptr);
        Report(c.topSpeed);
        EXPECT_TRUE(dyno->HasResults());
        for (const auto &[n, text] : c.rows)
            EXPECT_EQ(Row(n), text) << c.mode << " at " << c.topSpeed << ", row " << n;
        EXPECT_EQ(Tweak_FullSpeedMode, 0) << c.mode;
        EXPECT_EQ(Tweak_DisplayFrameInFullSpeedMode, 0);
        EXPECT_EQ(Tweak_RunDyno, 1) << "the test switch stays on until the screen goes";
        EXPECT_TRUE(Has(mRig.TakePackageMessages(), bStringHash("LOADING_DONE")));
        mRig.Pop(mScreen);
        mScreen = nullptr;
    }
}

TEST_F(DynoScreenTest, ADriftCarKeepsItsComputedRowsAndStillEndsTheFullSpeedRun) {
    FEDyno *dyno = Open(BLUEPRINT_DRIFT);
    ASSERT_NE(dyno, nullptr);
    // Rows are numbered from 1 and the vector from 0, hence the n - 1 below. Hidden rows are
    // compared as well.
    std::vector<std::string> before;
    for (int n = 1; n <= FEDyno::kNumRows; ++n)
        before.push_back(Row(n));
    Report(160.0f);
    for (int n = 1; n <= FEDyno::kNumRows; ++n)
        EXPECT_EQ(Row(n), before[static_cast<size_t>(n - 1)]) << "row " << n;
    EXPECT_EQ(Tweak_FullSpeedMode, 0);
}

TEST_F(DynoScreenTest, LeavingBeforeTheResultsRestoresTheSwitchesAndALateResultGoesNowhere) {
    FEDyno *dyno = Open(BLUEPRINT_GRIP);
    ASSERT_NE(dyno, nullptr);
    // Shows that the switches were on, so the zeros checked after the pop are the screen's doing.
    ASSERT_EQ(Tweak_FullSpeedMode, 1);
    mRig.Pop(mScreen);
    mScreen = nullptr;
    EXPECT_EQ(FEDyno::sInstance, nullptr);
    EXPECT_EQ(Tweak_RunDyno, 0);
    EXPECT_EQ(Tweak_FullSpeedMode, 0);
    EXPECT_EQ(Tweak_DisplayFrameInFullSpeedMode, 0);
    EXPECT_EQ(Tweak_DynoOptimization, FEDyno::kIdleOptimization);
    Tweak_FullSpeedMode = 1; // a result handled by a gone screen would clear it
    // Posts to the same port the screen listened on. Flush delivers it at once, so the switch can
    // be checked on the next line.
    Report(160.0f);
    EXPECT_EQ(Tweak_FullSpeedMode, 1) << "no handler is left on the port";
    Tweak_FullSpeedMode = 0;
}

// The customisation menu's dyno row: the flow goes to the dyno's state
// and, once the screen is there, sets it up for the car being customised,
// which starts the test run; back returns to the menu.
TEST_F(DynoScreenTest, TheMenusDynoRowOpensTheDynoAndSetsItUpForTheCar) {
    // ChangeState is not open to the test, so the subclass passes it on through Go.
    class Flow : public FECustomizeStateManager {
    public:
        using FECustomizeStateManager::FECustomizeStateManager;
        void Go(int state) { ChangeState(state); }
    };
    // As in Open, the car and the flow's mCarInfo must name the same mode.
    ASSERT_TRUE(mCar->SetMode(BLUEPRINT_DRAG));
    Flow flow(&mRig.mRoot, 0, false, false);
    flow.mCarInfo.handle = mCar->Handle;
    flow.mCarInfo.mode = DALVehicleCommands::MODE_DRAG;
    flow.Go(CUSTSTATE_MENU);
    // Selecting the row only records the next state. The test plays the part of the flow's driver
    // and enters that state itself.
    flow.HandleOptionSelected(FEOPTION_CUST_DYNO_TEST, FEStateManager::PAD_BUTTON_PRESSED);
    EXPECT_EQ(flow.GetNextState(), CUSTSTATE_DYNO);
    flow.Go(CUSTSTATE_DYNO);
    // The screen must exist before HandleScreenConstructed, which sets it up through the flow. It
    // stays up after the test body, and TearDown pops it.
    mScreen = mRig.Push(kPkg);
    ASSERT_NE(FEDyno::sInstance, nullptr);
    // Empties the queue, so the LOADING found below was sent by the set-up and not by the push.
    mRig.TakePackageMessages();
    flow.HandleScreenConstructed();
    EXPECT_EQ(FEDyno::sInstance->GetRowsWritten(), 8) << "the drag car's rows";
    EXPECT_TRUE(Has(mRig.TakePackageMessages(), bStringHash("LOADING")));
    EXPECT_EQ(Tweak_RunDyno, 1);
    EXPECT_EQ(Tweak_FullSpeedMode, 1);
    EXPECT_EQ(Tweak_DynoOptimization, static_cast<int>(BLUEPRINT_DRAG));
    flow.HandlePadBack();
    EXPECT_EQ(flow.GetNextState(), CUSTSTATE_MENU);
}

} // namespace
