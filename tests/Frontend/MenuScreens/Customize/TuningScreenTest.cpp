// The tuning screen on the sample disc's "FeCustomization_TUNING.fng": a
// slider's steps, caps and lock, the lock marks of the four visible rows
// while a long group scrolls, the brakes' three rows, the drivetrain's
// sliders by gear count, the ride height's reset, a track of no length,
// and the rating change measured from the set-up.

#include "tests/Frontend/MenuScreens/ControlsRig.hpp"
#include "tests/Frontend/SampleDatabase.hpp"

#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/FEUserProfile.hpp"
#include "FEng/FEMessageIds.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizeTuning.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/TuningSelectablePart.hpp"
#include "Physics/PerformanceTables.hpp"
#include "Support/DALSupport.hpp"
#include "World/CarPart.hpp"
#include "World/RideInfo.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace Controls;
using Attrib::StringToKey;

constexpr const char *kPkg = "FeCustomization_TUNING.fng";

// Fills the number into the object's name, hashes it and returns the ID of the script the object
// is running. A missing object or one without a script gives 0, so a comparison with a hashed
// script name then fails as an ordinary expectation instead of dereferencing null.
unsigned ScriptOf(const char *format, int n) {
    FEObject *obj = FE::Object::FindObject(kPkg, FE::String::HashString(format, n));
    return obj && obj->pCurrentScript ? obj->pCurrentScript->ID : 0;
}

// Gives each hand-made slider its own key, for example 0x107 for Ref(7), so that values stored per
// slider do not overwrite one another.
Attrib::RefSpec Ref(int i) {
    return Attrib::RefSpec(0x1234u, 0x100u + static_cast<unsigned>(i));
}

// Shared set-up for the tuning tests. GoogleTest builds a new fixture for each test, so the rig
// and the screen pushed on it start afresh. Open pushes the screen, WithSliders fills it with
// plain sliders, and Send drives it through its message handler.
class TuningScreenTest : public ::testing::Test {
protected:
    // A new custom copy of a stock car, its ride written from the first
    // blueprint with the second engine stage fitted (which unlocks the
    // gearing and the engine group's slider); null without the stock car.
    static FECarRecord *CarWithSecondEngineStage(FEPlayerCarDB &stable, const char *stockName, RideInfo &ride) {
        const FECarRecord *stock = stable.GetStockCarRecord(StringToKey(stockName));
        FECarRecord *car = stock ? stable.CreateNewCustomCar(stock->Handle) : nullptr;
        if (!car)
            return nullptr;
        // The order matters: the ride is initialised, then filled from the blueprint, and the
        // engine goes in last so that the blueprint's own parts cannot replace it.
        ride.Init(car->GetType(), CarRenderUsage_Player, 0, 0, 0, nullptr);
        car->GetCustomizationRec()->WriteRecordIntoRide(BLUEPRINT1, &ride);
        DBCarPart engine{};
        engine.isValid = 1;
        engine.kitNum = 2;
        engine.partAttributes.set(const_cast<Attrib::Collection *>(
            Attrib::FindCollection(StringToKey("car_part"), StringToKey("engine"))));
        ride.SetCarPart(CARSLOTID_ENGINE_PACKAGE, &engine);
        return car;
    }

    // Uses EXPECT and not ASSERT because GoogleTest's ASSERT macros need a function returning
    // void. The result can therefore be null, and callers have to check it before use.
    FECustomizeTuning *Open() {
        EXPECT_TRUE(mRig.AddSample(kPkg));
        EXPECT_NE(mRig.Push(kPkg), nullptr);
        EXPECT_NE(FECustomizeTuning::sInstance, nullptr);
        return FECustomizeTuning::sInstance;
    }
    // Sliders of the given ranges (value 0) on a screen without a part.
    FECustomizeTuning *WithSliders(const std::vector<std::pair<float, float>> &ranges) {
        FECustomizeTuning *s = Open();
        if (!s)
            return nullptr;
        int i = 0;
        for (const auto &[min, max] : ranges) {
            // A range of 0 to 0 makes the slider locked; the tests choose their locked rows this
            // way.
            s->AddSliderOption(new WMTuningSlider(0, min, max, 0.0f, 0, 0, Ref(i), 0, true));
            ++i;
        }
        // Selection and refresh come after all the sliders have been added, so that the list, its
        // lock marks and the header are worked out from the full set.
        s->SetInitialPosition(0, -1);
        s->RefreshHeader();
        return s;
    }
    // Calls the handler directly, once per press, so the effect of each step is complete when this
    // returns.
    static void Send(FECustomizeTuning *s, unsigned msg, int times = 1) {
        for (int i = 0; i < times; ++i)
            s->NotificationMessage(msg, nullptr, 0, 0);
    }
    Rig mRig;
};

// A step is 0.1, but a step that would cross zero stops on it: from -0.05 one press to the right
// gives 0.0, not 0.05, and the second gives 0.1. At the end of the range the step is cut short:
// 0.0, 0.1, 0.2, 0.25, and the remaining presses stay at 0.25. The range 0 to 0 cannot move in
// either direction.
TEST_F(TuningScreenTest, StepsLandOnZeroFromEitherSideAndStopAtTheCarsRange) {
    struct Case {
        float start, min, max;
        unsigned msg;
        int steps;
        float expect;
    };
    for (const Case &c : {
             Case{-0.05f, -1.0f, 1.0f, PAD_RIGHT, 1, 0.0f},
             Case{-0.05f, -1.0f, 1.0f, PAD_RIGHT, 2, 0.1f},
             Case{0.05f, -1.0f, 1.0f, PAD_LEFT, 1, 0.0f},
             Case{0.05f, -1.0f, 1.0f, PAD_LEFT, 2, -0.1f},
             Case{0.0f, -0.3f, 0.25f, PAD_RIGHT, 5, 0.25f},
             Case{0.0f, -0.3f, 0.25f, PAD_LEFT, 5, -0.3f},
             Case{0.0f, 0.0f, 0.0f, PAD_RIGHT, 3, 0.0f},
             Case{0.0f, 0.0f, 0.0f, PAD_LEFT, 3, 0.0f},
         }) {
        // Each case pushes the package on a rig of its own, so no slider or selection carries
        // over, and the screen's instance pointer has to be fetched again every time.
        Rig rig;
        ASSERT_TRUE(rig.AddSample(kPkg));
        ASSERT_NE(rig.Push(kPkg), nullptr);
        FECustomizeTuning *s = FECustomizeTuning::sInstance;
        ASSERT_NE(s, nullptr);
        auto *slider = new WMTuningSlider(0, c.min, c.max, c.start, 0, 0, Ref(0), 0, true);
        s->AddSliderOption(slider);
        s->SetInitialPosition(0, -1);
        s->RefreshHeader();
        // The slider learns its track from the package's objects during the refresh. Until then it
        // has no scale to place its cursor with, so this is checked before any step is sent.
        ASSERT_TRUE(slider->mInitialized) << "the package gives the track";
        EXPECT_GT(slider->GetScale(), 0.0f);
        EXPECT_NEAR(slider->GetCursorPos(), c.start, 1e-6f);
        Send(s, c.msg, c.steps);
        EXPECT_NEAR(slider->GetCursorPos(), c.expect, 1e-5f)
            << c.start << " [" << c.min << ", " << c.max << "] " << c.steps << " step(s)";
        // Locked means that both ends are zero; a range with room on either side stays open.
        EXPECT_EQ(slider->IsLocked(), c.min == 0.0f && c.max == 0.0f);
    }
}

TEST_F(TuningScreenTest, TheLockMarksDescribeTheFourVisibleRowsAsALongGroupScrolls) {
    // Rows 0, 3 and 5 are locked.
    const std::vector<std::pair<float, float>> ranges = {{0, 0}, {-1, 1}, {-0.5f, 0.5f},
                                                         {0, 0}, {-1, 0}, {0, 0}};
    FECustomizeTuning *s = WithSliders(ranges);
    ASSERT_NE(s, nullptr);
    const unsigned show = FEHashUpper("SHOW"), hide = FEHashUpper("HIDE");
    // Compares the four row marks with the sliders they currently show. Row n shows slider start +
    // n - 1, so at start 0 the marks belong on rows 1 and 4 (sliders 0 and 3), and at start 2 on
    // rows 2 and 4 (sliders 3 and 5). The start is read from the screen on each call, so the check
    // holds wherever the list has scrolled.
    auto expectRows = [&](const char *when) {
        const int start = s->GetStartDatum();
        for (int n = 1; n <= 4; ++n) {
            const auto &[min, max] = ranges[static_cast<size_t>(start + n - 1)];
            EXPECT_EQ(ScriptOf("LOCK_GROUP_%d", n), min == 0 && max == 0 ? show : hide)
                << when << ": row " << n << " shows slider " << start + n - 1;
        }
        // The separate lock note follows the highlighted slider, not a row. The ASSERTs here leave
        // just the lambda, so the caller carries on after a failure.
        WMTuningSlider *h = s->HighlightedSlider();
        ASSERT_NE(h, nullptr);
        FEObject *note = FE::Object::FindObject(kPkg, FECustomizeTuning::kHighlightedLock);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->pCurrentScript ? note->pCurrentScript->ID : 0, h->IsLocked() ? show : hide) << when;
    };
    expectRows("at the top");
    EXPECT_EQ(ScriptOf("RIGHT_ARROW_%d", 4), FEHashUpper("INACTIVE")) << "the first row's arrows are dimmed";
    // Five presses move the highlight from slider 0 to 5. With four rows visible, the window that
    // ends at slider 5 begins at 2.
    Send(s, PAD_DOWN, 5);
    EXPECT_EQ(s->GetIndex(s->Current()), 5);
    EXPECT_EQ(s->GetStartDatum(), 2) << "the list scrolled";
    expectRows("at the bottom");
    // Two presses up bring the highlight to slider 3, which is locked, so the note has to show
    // again.
    Send(s, PAD_UP, 2);
    expectRows("back up");
}

// Switches through all the slider groups on one open screen, so each group also has to undo what
// the group before it left on the rows and tabs.
TEST_F(TuningScreenTest, BrakesShowThreeRowsAndTheOtherGroupsFour) {
    SampleDatabase db;
    ASSERT_TRUE(db.Load());
    FECustomizeTuning *s = Open();
    ASSERT_NE(s, nullptr);
    RideInfo ride;
    s->Setup(new TuningSelectablePart(nullptr, BLUEPRINT1), &ride, 0, DALVehicleCommands::CarInfo{}, false);
    for (int group = 0; group < TuningSelectablePart::NUM_SLIDER_TYPES; ++group) {
        // Empties the message list first; what is taken after the switch then comes from this one
        // call, and a SET message from the previous group cannot satisfy or spoil the check.
        mRig.TakePackageMessages();
        s->SetTuningGroup(group);
        const std::vector<unsigned> sent = mRig.TakePackageMessages();
        const bool brakes = group == TuningSelectablePart::SLIDER_BRAKES;
        EXPECT_TRUE(Has(sent, FE::String::HashString("SET_%d", brakes ? 3 : 4))) << group;
        EXPECT_FALSE(Has(sent, FE::String::HashString("SET_%d", brakes ? 4 : 3))) << group;
        // The expected count is read from the loaded data and not written here. The check for more
        // than zero keeps an empty group from passing as a match of 0 with 0.
        EXPECT_EQ(s->GetNumData(), TuningSelectablePart::GetNumTuningSliders(
                                       static_cast<TuningSelectablePart::SliderType>(group)))
            << "the sample's sliders of group " << group;
        EXPECT_GT(s->GetNumData(), 0) << group;
        // Tabs are numbered from 1 and groups from 0, so group 0 lights TUNING_SLOT_1 and the
        // other three must be dimmed.
        for (int other = 1; other <= 4; ++other)
            EXPECT_EQ(ScriptOf("TUNING_SLOT_%d", other),
                      FEHashUpper(other == group + 1 ? "HIGHLIGHT" : "UNHIGHLIGHT"));
        // With three rows in use, the fourth row's lock mark must not stay behind from a group of
        // four.
        if (brakes) {
            EXPECT_EQ(ScriptOf("LOCK_GROUP_%d", 4), FEHashUpper("HIDE"));
        }
    }
}

// A drivetrain group of eight sliders: six gear ratios, the always-shown
// slider 6 and one more.
TEST_F(TuningScreenTest, TheDrivetrainShowsTheCarsGearsAndSliderSix) {
    SampleDatabase db;
    // The sample text is edited in the callback, before it is parsed, because the group's list and
    // the gear ratios are read from the loaded database afterwards.
    ASSERT_TRUE(db.Load([](std::string &text) {
        std::string list;
        // Writes the titles as "0x" followed by decimal digits, so slider 0 gets 0x10, which is
        // 16, and slider 7 gets 0x17. The expected list further down goes through the same digits
        // and reads them as base 16.
        for (int i = 0; i < 8; ++i)
            list += " physics_tuning_slider gearing 0x" + std::to_string(10 + i) + " 0 0 0";
        const std::string anchor = "collection fe_tuning_sliders drivetrain\n";
        const size_t at = text.find(anchor);
        ASSERT_NE(at, std::string::npos);
        const size_t end = text.find('\n', at + anchor.size());
        // Replaces the whole line after the anchor and leaves its newline, so the collection that
        // follows is untouched.
        text.replace(at + anchor.size(), end - at - anchor.size(), "0x27025C30" + list);
        // The first sample car (vantor) with four forward gears, after reverse and neutral.
        const size_t line = text.find("\nGEAR_RATIO ");
        ASSERT_NE(line, std::string::npos);
        const size_t g = line + 1;
        const size_t gend = text.find('\n', g);
        text.replace(g, gend - g, "GEAR_RATIO -3.2 0 3.1 2.0 1.4 1.0");
    }));
    // Shows that the edited list really was loaded; with fewer sliders the test could not tell a
    // hidden slider from an absent one.
    ASSERT_EQ(TuningSelectablePart::GetNumTuningSliders(TuningSelectablePart::SLIDER_DRIVETRAIN), 8);
    struct Case {
        const char *car;
        std::vector<unsigned> titles;
    };
    // The sample cars' vehicle collections; one no pvehicle resolves.
    std::vector<std::string> cars;
    // Keeps the names that resolve to vehicle data, with vantor first because its gears were
    // edited. The check for an empty list below protects the use of cars[0].
    for (const char *c : {"vantor", "kestrel"})
        if (Attrib::Gen::pvehicle(StringToKey(c)).GetConstCollection())
            cars.push_back(c);
    ASSERT_FALSE(cars.empty());
    FECustomizeTuning *s = Open();
    ASSERT_NE(s, nullptr);
    std::vector<std::pair<std::string, int>> seen;
    for (const std::string &car : {cars[0], std::string("no_such_car")}) {
        FECarRecord record;
        record.VehicleKey = StringToKey(car.c_str());
        auto *part = new TuningSelectablePart(&record, BLUEPRINT1);
        RideInfo ride;
        // The gear count is taken from the part itself, so the expected list follows the car and
        // holds no fixed number.
        const int gears = part->GetNumGears(ride);
        s->Setup(part, &ride, 0, DALVehicleCommands::CarInfo{}, true);
        s->SetTuningGroup(TuningSelectablePart::SLIDER_DRIVETRAIN);
        std::vector<unsigned> titles;
        for (int i = 0; i < s->GetNumData(); ++i)
            titles.push_back(s->SliderAt(i)->m_nTitleHash);
        std::vector<unsigned> expect;
        // Keeps the sliders below the gear count and slider 6. Four gears give 0x10 to 0x13 and
        // 0x16; six gears give 0x10 to 0x16. Slider 7 is expected for neither.
        for (int i = 0; i < 8; ++i)
            if (i < gears || i == 6)
                expect.push_back(static_cast<unsigned>(std::stoul(std::to_string(10 + i), nullptr, 16)));
        EXPECT_EQ(titles, expect) << car << " with " << gears << " gears";
        seen.push_back({car, gears});
    }
    EXPECT_EQ(seen[1].second, 6) << "a car without vehicle data counts six gears";
    EXPECT_LT(seen[0].second, 6) << "the edited car has fewer gears";
}

TEST_F(TuningScreenTest, TheRideHeightSliderBackAtItsMiddleGivesHalfHeight) {
    FECustomizeTuning *s = Open();
    ASSERT_NE(s, nullptr);
    auto *part = new TuningSelectablePart(nullptr, BLUEPRINT1);
    // The part stores a height from 0 to 1 while the slider runs from -1 to 1, so the slider is
    // placed at 2h - 1: a height of 0.8 puts it at 0.6. Going back, the height is (v + 1) / 2,
    // which turns 0.0 into 0.5 and 0.1 into 0.55.
    part->SetRideHeight(0.8f);
    RideInfo ride;
    s->Setup(part, &ride, 0, DALVehicleCommands::CarInfo{}, false);
    // Drops the sliders that the set-up added, so that the height slider is the first and
    // highlighted one and receives the presses.
    s->ClearData();
    auto *height = new WMTuningSlider(WMTuningSlider::kRideHeightTitle, -1.0f, 1.0f,
                                      2.0f * part->GetRideHeight() - 1.0f, 0, 0, Ref(7), 0, true);
    s->AddSliderOption(height);
    s->SetInitialPosition(0, -1);
    s->RefreshHeader();
    EXPECT_NEAR(height->GetCursorPos(), 0.6f, 1e-6f);
    // Six steps of 0.1 lead from 0.6 to the middle, where the height must be written as 0.5 and
    // not left at the value of an earlier step.
    Send(s, PAD_LEFT, 6);
    EXPECT_NEAR(height->GetCursorPos(), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(part->GetRideHeight(), 0.5f);
    Send(s, PAD_RIGHT);
    EXPECT_NEAR(part->GetRideHeight(), 0.55f, 1e-6f);
    // The raw slider value is kept under the slider's own key in addition to the converted height.
    EXPECT_NEAR(part->GetTuningValue(Ref(7)), 0.1f, 1e-6f) << "stored with the other sliders";
}

// A package whose bounds images sit on one point has no track to place a
// value on: the slider stays put, at its centre, and the package is named once.
TEST_F(TuningScreenTest, ATrackOfNoLengthLeavesTheSliderWhereItWasWithOneMessage) {
    ASSERT_TRUE(mRig.AddSample(kPkg));
    ASSERT_NE(mRig.Push(kPkg), nullptr);
    FECustomizeTuning *s = FECustomizeTuning::sInstance;
    ASSERT_NE(s, nullptr);
    // Moves both bounds of all four rows to the same x before any slider exists, because the
    // sliders take their track from these objects. A scale worked out from a length of zero would
    // be infinite or not a number.
    for (int n = 1; n <= 4; ++n)
        for (const char *f : {"LEFT_LOCKOUT_%d", "RIGHT_LOCKOUT_%d"})
            if (FEObject *o = FE::Object::FindObject(kPkg, FE::String::HashString(f, n)))
                o->GetObjData()->Pos.x = 0.0f;
    // Capturing begins before the sliders are made and ends after the last step, so a message from
    // any of these stages is counted.
    testing::internal::CaptureStderr();
    auto *a = new WMTuningSlider(0, -1.0f, 1.0f, 0.3f, 0, 0, Ref(0), 0, true);
    // A second slider on the same package shows that the message is given once per package and not
    // once per slider.
    auto *b = new WMTuningSlider(0, -1.0f, 1.0f, -0.2f, 0, 0, Ref(1), 0, true);
    s->AddSliderOption(a);
    s->AddSliderOption(b);
    s->SetInitialPosition(0, -1);
    s->RefreshHeader();
    // The presses go to the highlighted first slider, so it is the one that proves a step does
    // nothing here.
    Send(s, PAD_RIGHT, 2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NEAR(a->GetCursorPos(), 0.3f, 1e-6f) << "unmoved";
    EXPECT_NEAR(b->GetCursorPos(), -0.2f, 1e-6f);
    EXPECT_EQ(a->mCursorPosition.x, 0.0f) << "drawn at the centre";
    size_t count = 0;
    // Counts the mentions of the package in the captured text, moving on one character after each
    // hit.
    for (size_t at = err.find(kPkg); at != std::string::npos; at = err.find(kPkg, at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << err;
    EXPECT_FALSE(std::isnan(a->GetCursorPos()));
}

// The ratings' change is measured from the ratings the screen was set up
// with, not from the step before.
TEST_F(TuningScreenTest, TheChangeIsMeasuredFromTheSetUpNotFromTheLastStep) {
    SampleDatabase db;
    ASSERT_TRUE(db.Load());
    // The performance tables are initialised before the screen is set up, since the set-up works
    // out the ratings that become the baseline.
    Physics::Info::Init();
    UserProfile &profile = DALTest::EnsureProfile();
    FEPlayerCarDB &stable = profile.GetCarStable();
    // The profile is shared between tests, so the stable is reset before the car is made and
    // emptied again at the end.
    stable.Default();
    RideInfo ride;
    FECarRecord *car = CarWithSecondEngineStage(stable, "vantor", ride);
    ASSERT_NE(car, nullptr);
    auto *part = new TuningSelectablePart(car, BLUEPRINT1);
    // The slider ranges follow from the parts on the ride, so they are set after the second engine
    // stage has been fitted.
    part->SetRanges(&ride);
    FECustomizeTuning *s = Open();
    ASSERT_NE(s, nullptr);
    DALVehicleCommands::CarInfo info;
    info.mode = DALVehicleCommands::MODE_GRIP;
    s->Setup(part, &ride, car->VehicleKey, info, true);
    // The set-up has already stored the baseline; clearing the sliders afterwards leaves it in
    // place, and one gearing slider with a known range takes their place.
    s->ClearData();
    const Attrib::RefSpec gearing(StringToKey("physics_tuning_slider"), StringToKey("gearing"));
    auto *slider = new WMTuningSlider(0, -1.0f, 1.0f, 0.0f, 0, 0, gearing, 0, true);
    s->AddSliderOption(slider);
    s->SetInitialPosition(0, -1);
    s->RefreshHeader();
    for (float c : s->mLastChange)
        EXPECT_FLOAT_EQ(c, 0.0f) << "no change yet";
    ASSERT_NE(s->GetBaseline(), nullptr);
    // Copies the numbers, since comparing the baseline with itself later would not reveal that a
    // step had overwritten it.
    const std::vector<int> setupLevels(std::begin(s->GetBaseline()->Levels),
                                       std::end(s->GetBaseline()->Levels));
    const std::vector<float> setupValues(std::begin(s->GetBaseline()->Values),
                                         std::end(s->GetBaseline()->Values));
    Send(s, PAD_LEFT, 2);
    const std::vector<float> first(std::begin(s->mLastChange), std::end(s->mLastChange));
    // The tuning is installed on a copy, so the ride that the screen was given stays as it was.
    // The command then works out the ratings for the slider at -0.2, independently of the screen.
    RideInfo afterTwo(ride);
    part->Install(&afterTwo);
    DALVehicleCommands::GetSliderStats stepTwo(&afterTwo, car->VehicleKey, info.mode);
    gTheDALManager.HandleCommand(&stepTwo, -1);
    // Three more presses make five in all, which puts the slider at -0.5. If the baseline moved
    // along with the steps, the second change would cover just these three.
    Send(s, PAD_LEFT, 3);
    const std::vector<float> second(std::begin(s->mLastChange), std::end(s->mLastChange));
    EXPECT_NEAR(part->GetTuningValue(gearing), -0.5f, 1e-5f);
    // The full change from the baseline, recomputed.
    auto copy = RideInfo(ride);
    part->Install(&copy);
    DALVehicleCommands::GetSliderStats now(&copy, car->VehicleKey, info.mode);
    gTheDALManager.HandleCommand(&now, -1);
    const DALVehicleCommands::GetSliderStats *base = s->GetBaseline();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(std::vector<int>(std::begin(base->Levels), std::end(base->Levels)), setupLevels)
        << "the steps keep the set-up's ratings as the baseline";
    EXPECT_EQ(std::vector<float>(std::begin(base->Values), std::end(base->Values)), setupValues);
    for (int i = 0; i < 3; ++i) {
        // A level counts as a quarter and the value is added to it. For example, one level gained
        // while the value falls from 0.20 to 0.05 gives 0.25 + 0.05 - 0.20 = 0.10, a gain despite
        // the smaller value.
        const float expect = (now.Levels[i] - base->Levels[i]) * 0.25f + now.Values[i] - base->Values[i];
        EXPECT_FLOAT_EQ(second[static_cast<size_t>(i)], expect) << i;
        EXPECT_FLOAT_EQ(first[static_cast<size_t>(i)],
                        (stepTwo.Levels[i] - base->Levels[i]) * 0.25f + stepTwo.Values[i] - base->Values[i])
            << i;
    }
    stable.DeleteAllCars();
}

// A step of a slider the car's parts unlock moves the bars on the screen:
// the change figures and the bars' lengths follow the slider, and back at
// its centre the slider gives the set-up's bars again.
TEST_F(TuningScreenTest, AStepOfAnUnlockedSliderMovesTheBarsOnTheScreen) {
    SampleDatabase db;
    ASSERT_TRUE(db.Load());
    Physics::Info::Init();
    FEPlayerCarDB &stable = DALTest::EnsureProfile().GetCarStable();
    stable.Default();
    RideInfo ride;
    FECarRecord *car = CarWithSecondEngineStage(stable, "kestrel", ride);
    ASSERT_NE(car, nullptr);
    auto *part = new TuningSelectablePart(car, BLUEPRINT1);
    part->SetRanges(&ride);
    FECustomizeTuning *s = Open();
    ASSERT_NE(s, nullptr);
    DALVehicleCommands::CarInfo info;
    info.mode = DALVehicleCommands::MODE_GRIP;
    s->Setup(part, &ride, car->VehicleKey, info, true);
    // Uses the group's real slider from the sample data, so the path from the car's parts to the
    // unlocked range is tested as well.
    s->SetTuningGroup(TuningSelectablePart::SLIDER_ENGINE);
    WMTuningSlider *slider = s->HighlightedSlider();
    ASSERT_NE(slider, nullptr);
    // A locked slider ignores the presses, and the checks for movement below would then say
    // nothing about the bars.
    ASSERT_FALSE(slider->IsLocked()) << "the engine kit unlocks the engine group's slider";
    // Reads the widths of the three bars as the screen holds them. A missing bar fails the
    // expectation and leaves -1 in its place, so the list keeps its length.
    auto bars = [&] {
        std::vector<float> widths;
        for (int n = 1; n <= 3; ++n) {
            float w = -1.0f, h = 0.0f;
            FEObject *bar = FE::Object::FindObject(kPkg, FE::String::HashString("STATS_BAR_%d", n));
            EXPECT_NE(bar, nullptr) << n;
            if (bar)
                FE::Object::GetSize(bar, w, h);
            widths.push_back(w);
        }
        return widths;
    };
    auto deltas = [&] {
        std::vector<std::string> texts;
        for (int n = 1; n <= 3; ++n)
            texts.push_back(TextOf(kPkg, FE::String::HashString("STATS_DELTA_%d", n)));
        return texts;
    };
    // Taken before any press, as the reference for every later comparison.
    const std::vector<float> setUp = bars();
    EXPECT_EQ(deltas(), std::vector<std::string>(3, "+0"));
    struct Step {
        unsigned msg;
        int times;
        bool moved;
    };
    // The steps add up on the same slider: five to the right, five back to the centre, then two to
    // the right. The middle step expects no change at all, which would fail if the figures were
    // measured from the step before or if rounding left the slider just off zero.
    for (const Step &step : {Step{PAD_RIGHT, 5, true}, Step{PAD_LEFT, 5, false}, Step{PAD_RIGHT, 2, true}}) {
        Send(s, step.msg, step.times);
        SCOPED_TRACE(testing::Message() << "slider at " << slider->GetCursorPos());
        bool anyChange = false;
        // Checks the stored change, the drawn widths and the printed figures separately, so a
        // failure shows at which stage the update was lost.
        for (float c : s->mLastChange)
            anyChange = anyChange || c != 0.0f;
        EXPECT_EQ(anyChange, step.moved);
        EXPECT_EQ(bars() != setUp, step.moved);
        EXPECT_EQ(deltas() != std::vector<std::string>(3, "+0"), step.moved);
    }
    stable.DeleteAllCars();
}

} // namespace
