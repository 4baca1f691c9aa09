// The race watched for speech: the sound-AI watcher, the speech observer and
// the announcer's state and parameter values, in a race of cars made for the
// test. What the announcer asks for is read from the speech manager's queues
// on a career race day (the lines it refuses, and those asked with speech
// off, from the sound log).

#include "AudioTestSupport.hpp"

#include "AttribSys/VaultFixture.hpp"
#include "Database/DAL/DALManager.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTier.hpp"
#include "Database/FECareer.hpp"
#include "Database/FEUserProfile.hpp"
#include "Database/VehicleDB.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Generated/Messages/MControlRouteweaver.hpp"
#include "Generated/Messages/MNotifyRacerFinished.hpp"
#include "Generated/Messages/MNotifyRaceStarted.hpp"
#include "Generated/Messages/MNotifyRacerReady.hpp"
#include "Generated/Messages/MNotifyExitStaging.hpp"
#include "Generated/Messages/MNotifyStagingEntered.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IRenderable.hpp"
#include "Misc/Startup.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SFXCTL/SFXCTL_MasterVol.hpp"
#include "QivXSound/SndLog.hpp"
#include "Render/View.hpp"
#include "QivXSound/Stream/SpeechManager.hpp"
#include "Speech/PAAnnouncer.hpp"
#include "Speech/PersistantSpeechData.hpp"
#include "Speech/SoundAI.hpp"
#include "Speech/SpeechObserver.hpp"
#include "Support/CareerGameDouble.hpp"
#include "Support/DALSupport.hpp"
#include "Support/GameFakes.hpp"
#include "Support/RaceSupport.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"
#include "eventsys/EventHash.hpp"

#include "Gameplay/GRaceDatabase.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The tests post race messages on this port with Send and read the effect on the very next line,
// so they rely on the message being delivered before Send returns.
constexpr EventSys::Hash32 kGameplayPort(0x20D60DBFu);

// Finds the root of the source tree from the environment, falling back to the current directory,
// so without the variable the tests must be started from the root. getenv returns null for an
// unset variable, and a std::string may not be built from null, which is why the pointer is tested
// first.
std::string Source() {
    const char *s = std::getenv("TW_SOURCE_DIR");
    return s ? s : ".";
}

// The speech tuning class as the sample disc's database declares it, with
// the test's own values in its default collection.
std::string TuneVault() {
    // A file that cannot be opened is not reported here: the loop below then reads no line and the
    // text carries no speechtune fields. The first sign would come in SpeechWatch::SetUp, which
    // checks that the vault loaded and that one tuning value reads back as 100.
    std::ifstream in(Source() + "/data/GLOBAL/ATTRIBUTES.vaults");
    std::string text =
        "vault tune\ntype int 4 i32\ntype float 4 f32\ntype bool 1 u8\ntype GCollectionKey 4 hash\n"
        "type char* 4 text\n";
    // Turns true at the line that begins the speechtune class. From there field lines are copied
    // and # lines skipped, and the first line that is neither, a blank one included, ends the
    // reading. rfind with position 0 looks only at the start of the line, so it serves as a
    // starts-with test.
    bool inClass = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("class speechtune", 0) == 0)
            inClass = true;
        else if (inClass && line.rfind("field ", 0) != 0 && line.rfind("#", 0) != 0)
            break;
        // The class line itself and its fields are taken over; getline has removed the line end,
        // so it is put back to keep one declaration to a line.
        if (inClass && line.rfind("#", 0) != 0)
            text += line + "\n";
    }
    // Many expected results below are worked out from these numbers, so a changed value needs the
    // tests changed with it. A wall impulse of 150 passes the scaler of 100 and one of 50 does
    // not; a staging of 4 s at PctOfStagingTime 0.5 ends after 2 s; an offset of 6 m is past the
    // threshold of 5; a finish 11 s ahead is past FinishTimeMargin 10.
    return text + "collection speechtune default\n"
                  "TimeOffTrack 1\nTimeLostOffTrack 3\nOffTrackDistanceThreshold 5\n"
                  "MinTimeConsideredStopped 2\nMinSpeedConsideredStopped 5\n"
                  "MinContigFramesFor180 2\nMaxTimeFor180 1\nMaxRangeFor180 10\n"
                  "ImpactForceScaler_car_world 100\nImpactForceScaler_car_smackable 50\n"
                  "ImpactForceScaler_car_car 100\nGripCommentDistanceThreshold 50\nPctOfStagingTime 0.5\n"
                  "DragOfflineDistance 10\nIdealDriftAngle 40\nExceedsDriftAnglePct 1\n"
                  "CloseDriftAnglePct 0.8\nNotCloseDriftAnglePct 0.5\nExceedsDriftSpeedPct 1\n"
                  "CloseDriftSpeedPct 0.8\nNotCloseDriftSpeedPct 0.5\nFinishTimeMargin 10\n"
                  "HubSDHTrksOwned_Med 0.5\nHubSDHTrksOwned_High 0.8\n"
                  // Two corner triggers: the first bend and the last.
                  "class gameplay\nfield 0x8D076FF3 int\nfield 0x807BF59D int\nfield 0xD335030B int\n"
                  // A career race day (hub type 6).
                  "collection gameplay career_day\n0xD335030B 6\n"
                  "collection gameplay corner_first\n0x8D076FF3 1\n0x807BF59D 1\n"
                  "collection gameplay corner_last\n0x8D076FF3 1\n0x807BF59D 2\n"
                  "collection gameplay no_speech\n0x807BF59D 1\n"
                  // Race days of the hub greeting: organisations, the first day of a
                  // new tier, a drag king's day and a challenge; a showdown tier
                  // with its targets and the career's track-record thresholds.
                  "field ChallengeHub bool\nfield OrgBody GCollectionKey\nfield Organization int\n"
                  "field EventID char*\nfield Races GCollectionKey array\nfield DominateThreshold int\n"
                  "field HubWonThreshold int\nfield HubDominateThreshold int\n"
                  "field 0xFB710DC9 int\nfield 0xC8B937AE int\nfield 0xD1C96FCA int\nfield 0x8FB8B5F2 int\n"
                  "collection gameplay org_tier1\nOrganization 6\n"
                  "collection gameplay org_drag\nOrganization 3\n"
                  "collection gameplay 0x2C7020C7\n0xD335030B 6\nOrgBody org_tier1\n"
                  "collection gameplay 0x882A5A72\n0xD335030B 6\nOrgBody org_drag\n"
                  "collection gameplay challenge_day\n0xD335030B 6\nChallengeHub 1\n"
                  "collection gameplay 0xEAF49F10\n0xD335030B 6\n"
                  // A mode king's tier and the showdown king's, one race day each.
                  "field Hubs GCollectionKey array\ncollection gameplay 0xB770D315\nHubs 0x882A5A72\n"
                  "collection gameplay 0xF76227D9\nHubs 0xEAF49F10\n"
                  // Two cars for the new-car lines: their vehicles' car audio
                  // (a generic type A counts for nothing) and race-car class.
                  "type Attrib::RefSpec 12\nclass caraudio\nfield Speech_CarTypeA int\n"
                  "field Speech_CarTypeB int\nfield Speech_CarTypeC int\nclass vehicle\n"
                  "field CARAUDIO Attrib::RefSpec\nclass pvehicle\nfield vehicle Attrib::RefSpec array\n"
                  "field 0x247E0956 int\ncollection caraudio audio_b\nSpeech_CarTypeA 1\nSpeech_CarTypeB 4\n"
                  "collection caraudio audio_c\nSpeech_CarTypeC 2\ncollection vehicle car_b\n"
                  "CARAUDIO caraudio audio_b\ncollection vehicle car_c\nCARAUDIO caraudio audio_c\n"
                  "collection pvehicle new_b\nvehicle vehicle car_b\n0x247E0956 2\n"
                  "collection pvehicle new_c\nvehicle vehicle car_c\n0x247E0956 3\n"
                  "collection gameplay 0x446F3129\nHubWonThreshold 10\nHubDominateThreshold 5\n"
                  "collection gameplay 0x824DF548\n0xFB710DC9 10\n0xC8B937AE 20\n0xD1C96FCA 30\n"
                  "0x8FB8B5F2 40\n"
                  // The first showdown king's day with its five listed events after
                  // one it does not list, and the third showdown tier's day with a
                  // dominate threshold over two events; each event a race.
                  "collection gameplay race\n"
                  "collection gameplay 0x0BADC0DE parent race\nEventID sdk_other\n"
                  "collection gameplay 0x6EBC055B parent race\nEventID sdk_1\n"
                  "collection gameplay 0xFAF5F352 parent race\nEventID sdk_2\n"
                  "collection gameplay 0x785138BA parent race\nEventID sdk_3\n"
                  "collection gameplay 0x5F984DC5 parent race\nEventID sdk_4\n"
                  "collection gameplay 0x2F06D22D parent race\nEventID sdk_5\n"
                  "collection gameplay 0xD8243C7C\n0xD335030B 6\n"
                  "Races 0x0BADC0DE 0x6EBC055B 0xFAF5F352 0x785138BA 0x5F984DC5 0x2F06D22D\n"
                  "collection gameplay 0x5DD504CF\n0xD335030B 6\nDominateThreshold 1000\n"
                  "Races 0x6EBC055B 0xFAF5F352\n";
}

// The sound log's lines while it is caught.
class SoundLog {
public:
    // Raises the two switches that let sound messages reach stdout, then starts Google Test's
    // capture. That library allows one stdout capture at a time, so two SoundLog objects must
    // never be alive together; tests that need several put each in its own block or loop pass.
    SoundLog() {
        mSaved = gLogSound;
        mSavedPrinting = EnableReleasePrintf;
        gLogSound = 1;
        EnableReleasePrintf = 1;
        testing::internal::CaptureStdout();
    }
    // A test that leaves early through an ASSERT has not called End, so the capture is closed and
    // both switches are put back here. mDone keeps the capture from being taken a second time
    // after a normal End.
    ~SoundLog() {
        if (!mDone)
            End();
    }
    // Closes the capture, restores the switches and returns the sound lines without their prefix.
    // Lines and Values both go through here, so a test calls just one of the three, once, for each
    // object.
    std::vector<std::string> End() {
        mDone = true;
        // printf output may still sit in the stdio buffer; it has to be flushed into the capture
        // before the text is read.
        std::fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        gLogSound = mSaved;
        EnableReleasePrintf = mSavedPrinting;
        std::istringstream in(out);
        std::vector<std::string> lines;
        // Only lines starting with "Sound: " are kept, with those 7 characters cut off, so other
        // output printed during the capture cannot disturb a comparison.
        for (std::string l; std::getline(in, l);)
            if (l.rfind("Sound: ", 0) == 0)
                lines.push_back(l.substr(7));
        return lines;
    }
    // The announcer's lines asked for with their values ("In_CrA 2 1 4").
    std::vector<std::string> Values() {
        // Works as Lines does but keeps the numbers, for tests that compare what a line was asked
        // with as well as which line it was.
        std::vector<std::string> out;
        for (const std::string &l : End())
            if (l.rfind("speech event ", 0) == 0) {
                // "speech event " is 13 characters, so the name starts there and runs to the next
                // space. ", values" is 8 characters, and the text after it begins with a space,
                // which joins name and numbers: a tail of ", values 2 1 4" after In_CrA gives
                // "In_CrA 2 1 4". A line without values gives the bare name.
                const size_t values = l.find(", values");
                out.push_back(l.substr(13, l.find(' ', 13) - 13) +
                              (values == std::string::npos ? "" : l.substr(values + 8)));
            }
        return out;
    }
    // The announcer's lines asked for, by event name.
    std::vector<std::string> Lines() {
        // Drops the values, for tests where only the choice and the order of the lines matter.
        std::vector<std::string> out;
        for (const std::string &l : End())
            if (l.rfind("speech event ", 0) == 0)
                out.push_back(l.substr(13, l.find(' ', 13) - 13));
        return out;
    }

private:
    int mSaved = 0, mSavedPrinting = 0;
    bool mDone = false;
};

using Names = std::vector<std::string>;

// A fake vehicle whose driver class a test can change at will, so that the same car can play a
// racer, the human player or traffic. Its position is read from the simable, so moving the simable
// moves the vehicle too.
class ClassedVehicle : public Fakes::Vehicle {
public:
    ClassedVehicle(UCOM::Object *o, Fakes::Log &log, ISimable *s) : Fakes::Vehicle(o, log, s) {}
    DriverClass GetDriverClass() const override { return mClass; }
    const UMath::Vector3 &GetPosition() const override { return mSimable->GetPosition(); }
    DriverClass mClass = DRIVER_RACER;
};

// What the renderer would know of an object, set by hand: whether it is in view, how far it is
// from the view and its model. The distance is a number of its own and does not follow the
// positions, so a test must set both where both matter.
class View : public IRenderable {
public:
    explicit View(UCOM::Object *o) : IRenderable(o) {}
    bool IsRenderable() const override { return true; }
    bool InView() const override { return mInView; }
    HMODEL GetModelHandle() const override { return HMODEL{}; }
    IModel *GetModel() override { return mModel; }
    const IModel *GetModel() const override { return mModel; }
    float DistanceToView() const override { return mDistance; }
    bool mInView = true;
    float mDistance = 20.0f;
    IModel *mModel = nullptr;
};

// Stands in for the driver: the road's heading is written straight into the navigator, which is
// handed out by pointer, and the offset from the road is a plain number with a sign for the side.
// The navigator is on no road network, so code that wants a real road finds none.
class Driver : public IVehicleAI {
public:
    explicit Driver(UCOM::Object *o) : IVehicleAI(o) {}
    void SetDriverStyle(DriverStyle) override {}
    bool GetForceBrakeLightsOn() const override { return false; }
    WRoadNav *GetDriveToNav() override { return &mNav; }
    float GetRoadOffset() const override { return mOffset; }
    WRoadNav mNav;
    float mOffset = 0.0f;
};

// Says the player is driving, not the computer, and lets a test claim that the car faces the wrong
// way without turning it.
class Human : public IHumanAI {
public:
    explicit Human(UCOM::Object *o) : IHumanAI(o) {}
    bool GetAiControl() const override { return false; }
    bool IsFacingWrongWay() const override { return mWrongWay; }
    bool mWrongWay = false;
};

// Holds no state: a heat set on it is dropped.
class Perpetrator : public IPerpetrator {
public:
    explicit Perpetrator(UCOM::Object *o) : IPerpetrator(o) {}
    void SetHeat(float) override {}
};

// A car of the test's race: seen, with a driver class, a road navigator and
// (for the player) a human driver.
struct Car : UCOM::Object {
    // The car starts facing along +z and its road runs along +z as well, so the angle between car
    // and road is 0 until a test turns one of them. The world ID comes from the caller because a
    // car's sound state is built with the same ID.
    Car(Fakes::Log &log, uint32_t worldID)
        : mSimable(this, log), mBody(this, log), mVehicle(this, log, &mSimable), mView(this), mDriver(this),
          mHuman(this), mPerp(this) {
        mSimable.mBody = &mBody;
        mSimable.mWorldID = worldID;
        mBody.mMass = 1000.0f;
        mBody.mForward = UMath::Vector3(0, 0, 1);
        mDriver.mNav.fForwardVector = UMath::Vector3(0, 0, 1);
    }
    HSIMABLE Handle() const { return mSimable.GetInstanceHandle(); }
    // Turns the body on the ground plane and leaves the road's heading alone. Nothing is
    // normalised here, so pass a unit direction, as the sine and cosine of an angle are.
    void Face(float x, float z) { mBody.mForward = UMath::Vector3(x, 0, z); }
    Fakes::Simable mSimable;
    Fakes::Body mBody;
    ClassedVehicle mVehicle;
    View mView;
    Driver mDriver;
    Human mHuman;
    Perpetrator mPerp;
};

// A thing by the road with a model (a smackable).
struct Prop : UCOM::Object {
    // Unlike a Car it has no vehicle and no driver, and its view does have a model; in a collision
    // it is the other object that is neither a racer nor a wall.
    explicit Prop(Fakes::Log &log) : mSimable(this, log), mView(this), mModel(this, log) {
        mView.mModel = &mModel;
    }
    Fakes::Simable mSimable;
    View mView;
    Fakes::Model mModel;
};

// Builds a three-car circuit race first and the watcher after it, so the watcher starts with a
// player, rivals, a clock and tuning in place. Taking down runs the other way: the watcher goes
// before the sound states, the race and the cars it looks at, and the vault goes after all of
// them.
class SpeechWatch : public ::testing::Test {
protected:
    void SetUp() override {
        mSavedSound = IsSoundEnabled;
        mSavedSpeech = IsSpeechEnabled;
        // Only sound is switched on. Speech keeps its value until a test turns it on, and both
        // switches are saved above so that TearDown can put them back even when a test changed
        // them.
        IsSoundEnabled = 1;
        EventTest::Start();
        // The manager is shared by the whole test program and stays up between tests, so only the
        // first test that needs it starts it.
        if (!gTheDALManager.mInited)
            gTheDALManager.Init();
        mEvents = std::make_unique<DALTest::EventScope>();
        // The vault must be in place before the watcher and any hub are made, as both take their
        // values from its collections.
        mVault = Load(TuneVault(), mGC);
        ASSERT_TRUE(mVault.mOk);
        mSavedTime = WorldTimer;
        // A fixed starting time, so that every test measures from the same clock; After moves it
        // on from here.
        WorldTimer = Timer(40000);
        // The speech data is one object for the whole program, so what a previous test left in it
        // has to be put back before this one starts.
        Speech::PersistantSpeechData::sInstance.Default();
        // The opponents an earlier test stored (no default empties them).
        Speech::PersistantSpeechData::sInstance.allRaceOpponents.clear();
        Speech::PersistantSpeechData::sInstance.namedHubOpponents.clear();
        // Nor the pairs of the hub lines said in this run.
        Speech::PersistantSpeechData::sInstance.hubBaParmPairList.clear();
        Speech::PersistantSpeechData::sInstance.hubEntDefeatParmPairList.clear();
        Speech::PersistantSpeechData::sInstance.hubCCParmPairList.clear();
        // The race is made before the watcher. Tests call MakeRace again for another type or size;
        // the watcher and its observer live on through that and see the new race.
        MakeRace(GRace::kRaceType_Circuit_HeadsUp, 3);
        // Construct hands out an activity, and the fixture needs the watcher's own members, hence
        // the cast. The reference taken here is not released by TearDown, which deletes the shared
        // instance instead.
        mAI = static_cast<SoundAI *>(SoundAI::Construct(Sim::Param()));
        ASSERT_NE(mAI, nullptr);
        // Shows that the watcher reads this test's vault and not some other tuning: 100 is the
        // value TuneVault writes.
        ASSERT_EQ(mAI->mTune.ImpactForceScaler_car_world(), 100.0f) << "the test's tuning";
    }
    void TearDown() override {
        // Deletes through the shared pointer and not through mAI, since some tests end the watcher
        // themselves. The pointer is null by then, and deleting null does nothing.
        delete SoundAI::mInstance;
        // The sound states hold handles to the cars, so they go before the cars do; for the same
        // reason the race status and the player are dropped ahead of mCars.
        mStates.clear();
        mStatus.reset();
        mPlayer.reset();
        mCars.clear();
        Unload(mVault);
        WorldTimer = mSavedTime;
        IsSoundEnabled = mSavedSound;
        IsSpeechEnabled = mSavedSpeech;
        mEvents.reset();
        EventSys::ClearQueues(-1);
    }
    // A race of `racers` cars of one type; car 0 is the local player's, the
    // others are computer racers. The player has raced 10 s of a 1 km race.
    void MakeRace(int type, int racers) {
        mStatus.reset();
        mPlayer.reset();
        mCars.clear();
        // The summary is a member that outlives each race, and the status reads through it. A test
        // can therefore change laps or track record after the race is made, and a value it sets
        // there stays for later races unless this function sets it again, as it does with type and
        // laps.
        mSummary.mIndex.mRaceType = static_cast<int8_t>(type);
        mSummary.mIndex.mNumLaps = 3;
        mStatus = std::make_unique<GRaceStatus>();
        mStatus->SetRaceParameters(&mSummary.mRace);
        // With a length of 1000 m the tests can work out what remains: a racer who has driven 960
        // m has 40 m to go.
        mStatus->fRaceLength = 1000.0f;
        mPlayer = std::make_unique<Fakes::PlayerEntity>(mLog, true, 0);
        for (int i = 0; i < racers; ++i) {
            // Each car gets the next world ID, so no two share one. The cars are held by pointer,
            // which keeps their addresses fixed while the vector grows; the player, the vehicle
            // lists and the status all point at them.
            mCars.push_back(std::make_unique<Car>(mLog, 0x1000001u + static_cast<uint32_t>(i)));
            Car &car = *mCars.back();
            // Car 0 becomes the player's. Player, entity and car are tied in both directions,
            // because game code may start from any of the three, and the vehicle joins the
            // players' list where the others join the computer racers' list.
            if (i == 0) {
                car.mVehicle.mClass = DRIVER_HUMAN;
                mPlayer->mPlayer.mSimable = &car.mSimable;
                car.mSimable.mPlayer = &mPlayer->mPlayer;
                car.mSimable.mEntity = &mPlayer->mEntity;
                mPlayer->mEntity.mSimable = &car.mSimable;
                car.mVehicle.AddToList(VEHICLE_PLAYERS);
            } else {
                car.mVehicle.AddToList(VEHICLE_AIRACERS);
            }
            // Cars are added in index order, so Racer(i) and CarOf(i) are the same car. The
            // rankings follow the index too: the player leads until a test says otherwise.
            GRacerInfo *r = mStatus->AddSimablePlayer(&car.mSimable);
            r->SetRanking(i + 1);
        }
        // Ten seconds of race time count as a running race; the crash test below uses 0.05 s for
        // one that is not.
        Racer(0).SetRaceTime(10.0f);
    }
    GRacerInfo &Racer(int i) { return *mStatus->GetRacerInfo(i); }
    Car &CarOf(int i) { return *mCars[static_cast<size_t>(i)]; }
    Speech::Observer &Observer() { return *mAI->mObserver; }
    Speech::PersistantSpeechData &Data() { return Speech::PersistantSpeechData::sInstance; }
    // The clock counts 4000 ticks a second, so After(0.5f) adds 2000. Only the world clock moves:
    // the race's master timer and the racers' own times keep their values and must be set by the
    // test.
    static void After(float seconds) { WorldTimer.PackedTime += static_cast<int32_t>(seconds * 4000.0f); }
    // A sound state for a car, with its damage (1.0: totalled).
    void CarState(int i, float damage) {
        // Adds a state, tied to the car by world ID and handle, and never replaces one. A test
        // that wants other damage clears mStates first.
        Car &car = CarOf(i);
        mStates.push_back(
            std::make_unique<QivX_CarState>(nullptr, i == 0 ? Sound::CONTEXT_PLAYER : Sound::CONTEXT_AIRACER,
                                            car.mSimable.mWorldID, false, car.Handle()));
        mStates.back()->mDamageLevel = damage;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    AudioTest::Rig mRig;
    Fakes::Log mLog;
    CountingGC mGC;
    LoadedVault mVault;
    Timer mSavedTime;
    int mSavedSound = 0, mSavedSpeech = 0;
    std::unique_ptr<DALTest::EventScope> mEvents;
    RaceTest::SummaryRace mSummary;
    std::unique_ptr<Fakes::PlayerEntity> mPlayer;
    std::vector<std::unique_ptr<Car>> mCars;
    std::unique_ptr<GRaceStatus> mStatus;
    std::vector<std::unique_ptr<QivX_CarState>> mStates;
    SoundAI *mAI = nullptr;
};

// The speech manager's request queue as lines: each event's name and the
// values after its speaker.
Names QueuedRequests();

// A race of a career race day (the hub and its event): what the announcer
// asks for reaches the speech manager's queues.
class RaceDay : public SpeechWatch {
protected:
    void SetUp() override {
        // The base must run first, since the hub below is looked up in the vault that it loads.
        SpeechWatch::SetUp();
        mHub = std::make_unique<GHub>(Attrib::StringToKey("career_day"));
        // Guards the tests that follow: outside a career hub the announcer's hub greeting asks for
        // nothing, and they would then fail for the wrong reason.
        ASSERT_TRUE(mHub->IsCareerHub());
        // The game object belongs to the fixture and is only lent to the global pointer. TearDown
        // takes the pointer back, so no later test can reach a game that is gone.
        GTorquewayGame::mObj = &mGame;
        mGame.SetCurrentHub(mHub.get());
        GEvent::Init();
    }
    void TearDown() override {
        // The event and the game pointers go before the base takes down the race and unloads the
        // vault.
        GEvent::Shutdown();
        mGame.SetCurrentHub(nullptr);
        GTorquewayGame::mObj = nullptr;
        SpeechWatch::TearDown();
    }
    // Speech on, the manager's queues empty.
    static void SpeechOn() {
        // The flag is restored by the base TearDown, but the manager is not: a test that calls
        // this also calls Speech::Manager::Destroy at its end.
        IsSpeechEnabled = 1;
        Speech::Manager::Init(Speech::SPEECH_GAME_MODE);
    }
    // The lines the manager refused for a word of 0 ("Dg_OffLine 0"): the
    // sound log's, as the manager keeps none of them.
    static Names RefusedForZero(const std::vector<std::string> &log) {
        Names out;
        // The refusal code is looked for with a space after it, so that a longer number starting
        // with the same digits does not match. Name and values are cut out as in SoundLog::Values,
        // which lets both be compared with the same expected strings.
        for (const std::string &l : log)
            if (l.rfind("speech event ", 0) == 0 &&
                l.find(" scheduled: " + std::to_string(Speech::eINVALID_SED_PARAM) + " ") !=
                    std::string::npos) {
                const size_t values = l.find(", values");
                out.push_back(l.substr(13, l.find(' ', 13) - 13) +
                              (values == std::string::npos ? "" : l.substr(values + 8)));
            }
        return out;
    }
    // The lines asked for against the manager: those with no word of 0
    // wait in its requests in the order asked, the others were refused.
    static void ExpectScheduled(const std::vector<std::string> &log, const Names &lines,
                                const std::string &what) {
        Names held, zero;
        // The added space lets a 0 at the very end be found as " 0 ": "Dg_OffLine 0" becomes
        // "Dg_OffLine 0 " and goes to the refused ones, while "Dg_OffLine 16" or a value of 10
        // does not match and is expected in the queue.
        for (const std::string &l : lines)
            ((l + " ").find(" 0 ") == std::string::npos ? held : zero).push_back(l);
        // Both comparisons are exact in content and order, so the queue must have been emptied
        // before the lines were asked for.
        EXPECT_EQ(QueuedRequests(), held) << what;
        EXPECT_EQ(RefusedForZero(log), zero) << what;
    }
    GTorquewayGame mGame;
    std::unique_ptr<GHub> mHub;
};

// --- The watcher -------------------------------------------------------------

TEST_F(SpeechWatch, OneSharedWatcherWithoutSplitScreenSpeakingWithTheDefaultVoice) {
    // A second Construct gives back the watcher the fixture made and only raises the count to 2.
    EXPECT_EQ(SoundAI::Construct(Sim::Param()), static_cast<Sim::IActivity *>(mAI));
    EXPECT_EQ(SoundAI::mRefCount, 2);
    // Release lowers the count, and the object goes only when the collector runs with the count at
    // 0. The first round goes from 2 to 1 and leaves it alive; the second goes from 1 to 0 and
    // removes it.
    mAI->Release();
    SoundAI::GetGC().Collect();
    ASSERT_EQ(SoundAI::mInstance, mAI) << "one user still holds it";
    EXPECT_EQ(SoundAI::mRefCount, 1);
    // Without a current hub the announcer speaks with voice 2.
    EXPECT_EQ(mAI->GetSpeakerID(), 2);
    EXPECT_EQ(mAI->mPAAnnouncer->GetSpeakerID(), 2);
    mAI->Release();
    SoundAI::GetGC().Collect();
    EXPECT_EQ(SoundAI::mInstance, nullptr);
    // Two players' views: no watcher, so no race speech.
    Fakes::PlayerEntity second(mLog, true, 1);
    // Each player is given a view of its own, which is how split screen is recognised here. The
    // watcher has already been removed, so this Construct would have to make a new one, and it
    // returns null instead.
    mPlayer->mPlayer.SetRenderPort(EVIEW_PLAYER1);
    second.mPlayer.SetRenderPort(EVIEW_PLAYER2);
    EXPECT_EQ(SoundAI::Construct(Sim::Param()), nullptr);
}

TEST_F(SpeechWatch, PlayersSpeedPositionAndTheLowSpeedTimerFollowTheCar) {
    Car &player = CarOf(0);
    player.mSimable.mPosition = UMath::Vector3(3, 0, 4);
    player.mBody.mVelocity = UMath::Vector3(0, 0, 2);
    // The steps build on one another. Fast: no flag, time taken. Slow at race time 0: nothing
    // changes, as the race is not running. Slow at 1 s: flag raised, time taken. Still slow at 2
    // s: the flag stays and the old time is kept, so the slow spell is measured from its start.
    // Fast again: flag cleared, time taken.
    struct Step {
        float speed; // metres a second
        float raced; // race seconds
        bool lowSpeed;
        bool stamped; // the timer took the step's time
    } const steps[] = {
        {10.0f, 1.0f, false, true}, {1.0f, 0.0f, false, false}, {1.0f, 1.0f, true, true},
        {1.0f, 2.0f, true, false},  {10.0f, 3.0f, false, true},
    };
    for (const Step &s : steps) {
        // The clock has to move before each step, or a time taken in the step before would still
        // equal the present and look like a new one.
        After(0.5f);
        player.mVehicle.mSpeed = s.speed;
        mStatus->mRaceMasterTimer.Reset(s.raced);
        mAI->SyncPlayers();
        // The watcher keeps the speed in miles an hour: 10 m/s becomes 22.3699 and 1 m/s becomes
        // 2.23699.
        EXPECT_FLOAT_EQ(mAI->mPlayerSpeed, s.speed * 2.23699f);
        EXPECT_EQ((mAI->mFlags & SoundAI::LOWSPEEDTIMER) != 0, s.lowSpeed) << s.speed << " " << s.raced;
        EXPECT_EQ(mAI->mT_reallylowspeed.PackedTime == WorldTimer.PackedTime, s.stamped) << s.speed;
    }
    EXPECT_FLOAT_EQ(mAI->mPlayerPos.z, 4.0f);
    EXPECT_GT(mAI->mSmoothedFWRoad.z, 0.0f);
    EXPECT_EQ(mAI->mPlayerCurrent[0].roadID, 0) << "a navigator off the road network has no speech id";
}

TEST_F(SpeechWatch, RacersDistancesAndTheNearestView) {
    // Positions and view distances are set to disagree on purpose, so the checks show which of the
    // two each result comes from.
    CarOf(1).mSimable.mPosition = UMath::Vector3(0, 0, 30);
    CarOf(2).mSimable.mPosition = UMath::Vector3(0, 0, -10);
    CarOf(1).mView.mDistance = 40.0f;
    CarOf(2).mView.mDistance = 15.0f;
    mAI->SyncRacers();
    EXPECT_EQ(mAI->mRacerCount, 2);
    // Taken from the positions: the rivals are 30 m and 10 m from the player, and the mean is 20.
    EXPECT_FLOAT_EQ(mAI->mAvgDistRivals, 20.0f);
    // Taken from the view distances, 40 and 15, and not from the positions, where the nearest
    // rival would be 10 m away.
    EXPECT_FLOAT_EQ(mAI->mClosestRacerDist, 15.0f);
    EXPECT_EQ(SoundAI::GetClosestRival(CarOf(0).Handle()), &CarOf(2).mVehicle);
    // The player is only 10 m from car 2 and car 1 is 40 m away, yet car 1 is the answer, so the
    // player does not count as a rival here.
    EXPECT_EQ(SoundAI::GetClosestRival(CarOf(2).Handle()), &CarOf(1).mVehicle) << "itself is skipped";
    EXPECT_EQ(SoundAI::GetClosestRival(HSIMABLE{}), nullptr);
}

// Crashes and totalled cars, one collision each.
TEST_F(SpeechWatch, CollisionsBecomeCrashLinesByKindAndImpact) {
    Prop prop(mLog);
    // The impulse is held against the tuning: 150 passes the 100 for walls and cars, 50 does not,
    // and 60 against a prop is enough because its scaler is 50. A closing speed of 0.5 gives no
    // crash however hard the impulse, and neither traffic nor the ground is commented on. The
    // expected number tells who hit what, with different ones for the player and for a computer
    // racer.
    struct Case {
        const char *what;
        Sim::Collision::CollisionType type;
        int a, b; // car indexes; -1 the prop, -2 nothing
        DriverClass bClass;
        float impulse;
        float closing;
        const char *crash; // the watcher's crash, or null for none
    } const cases[] = {
        {"player into a wall", Sim::Collision::WORLD, 0, -2, DRIVER_RACER, 150.0f, 5.0f, "crash 2"},
        {"player brushes a wall", Sim::Collision::WORLD, 0, -2, DRIVER_RACER, 50.0f, 5.0f, nullptr},
        {"racer into a wall", Sim::Collision::WORLD, 1, -2, DRIVER_RACER, 150.0f, 5.0f, "crash 7"},
        {"a slow touch", Sim::Collision::WORLD, 0, -2, DRIVER_RACER, 150.0f, 0.5f, nullptr},
        {"player into a racer", Sim::Collision::OBJECT, 0, 1, DRIVER_RACER, 150.0f, 5.0f, "crash 0"},
        {"player into traffic", Sim::Collision::OBJECT, 0, 1, DRIVER_TRAFFIC, 150.0f, 5.0f, nullptr},
        {"player into a prop", Sim::Collision::OBJECT, 0, -1, DRIVER_RACER, 60.0f, 5.0f, "crash 1"},
        {"racer into racer", Sim::Collision::OBJECT, 1, 2, DRIVER_RACER, 150.0f, 5.0f, "crash 5"},
        {"racer into a prop", Sim::Collision::OBJECT, 2, -1, DRIVER_RACER, 60.0f, 5.0f, "crash 6"},
        {"the ground", Sim::Collision::GROUND, 0, -2, DRIVER_RACER, 500.0f, 5.0f, nullptr},
    };
    for (const Case &c : cases) {
        // The traffic case changes car 1, so both classes are set back before every case and only
        // then is the case's own class applied.
        CarOf(1).mVehicle.mClass = DRIVER_RACER;
        CarOf(2).mVehicle.mClass = DRIVER_RACER;
        if (c.b >= 0)
            CarOf(c.b).mVehicle.mClass = c.bClass;
        Sim::Collision::Info info{};
        info.type = c.type;
        info.objA = c.a >= 0 ? CarOf(c.a).Handle() : prop.mSimable.GetInstanceHandle();
        info.objB = c.b >= 0    ? CarOf(c.b).Handle()
                    : c.b == -1 ? prop.mSimable.GetInstanceHandle()
                                : HSIMABLE{};
        info.impulseA = info.impulseB = c.impulse;
        info.closingVel = UMath::Vector3(0, 0, c.closing);
        // The velocity of object A is kept well apart from the closing velocity of 5, so the check
        // on mLastImpactSpeed shows that the impact speed is A's own speed, 20.
        info.objAVel = UMath::Vector3(0, 0, 20);
        After(1.0f);
        // Opened just before the collision, so the log holds what this one call caused and nothing
        // from the setting up.
        SoundLog log;
        mAI->OnCollision(info);
        std::vector<std::string> crashes;
        Names lines;
        for (const std::string &l : log.End()) {
            // "speech watcher: " is 16 characters and "crash " takes it to 22; cutting from 16 to
            // the next space after 22 leaves "crash 2" and drops the rest of the line.
            if (l.rfind("speech watcher: crash ", 0) == 0)
                crashes.push_back(l.substr(16, l.find(' ', 22) - 16));
            if (l.rfind("speech event ", 0) == 0)
                lines.push_back(l.substr(13, l.find(' ', 13) - 13));
        }
        // A crash always asks for the same pair in the same order, In_CrA before In_CrB; the kind
        // of crash is carried in their values, which this test does not compare.
        if (c.crash) {
            EXPECT_EQ(crashes, std::vector<std::string>{c.crash}) << c.what;
            EXPECT_EQ(lines, (Names{"In_CrA", "In_CrB"})) << c.what;
            EXPECT_FLOAT_EQ(mAI->mLastImpactSpeed, 20.0f) << c.what;
        } else {
            EXPECT_TRUE(crashes.empty() && lines.empty()) << c.what;
        }
    }
}

TEST_F(SpeechWatch, ATotalledCarIsAnnouncedOnceAndNothingElseIsSaidMeanwhile) {
    // Damage 1.0 makes car 1 a total loss before it is ever touched; the collision below only
    // brings it to the watcher's notice.
    CarState(1, 1.0f);
    Sim::Collision::Info info{};
    info.type = Sim::Collision::OBJECT;
    info.objA = CarOf(0).Handle();
    info.objB = CarOf(1).Handle();
    info.impulseA = info.impulseB = 1.0f; // totalled cars need no impact
    {
        // Two collisions go into one log, so a second announcement would show up as a second pair
        // of lines.
        SoundLog log;
        mAI->OnCollision(info);
        mAI->OnCollision(info);
        EXPECT_EQ(log.Lines(), (Names{"In_CrA", "In_CrB"}));
    }
    // This mark is what silences the next block, where an impulse of 500, five times the wall
    // scaler, says nothing.
    EXPECT_TRUE(Data().aiRacerJustTotalled);
    // While a car is marked just totalled, even a hard crash says nothing.
    Sim::Collision::Info wall{};
    wall.type = Sim::Collision::WORLD;
    wall.objA = CarOf(0).Handle();
    wall.impulseA = 500.0f;
    wall.closingVel = UMath::Vector3(0, 0, 10);
    {
        SoundLog log;
        mAI->OnCollision(wall);
        EXPECT_TRUE(log.Lines().empty());
    }
    // The race's own report of the totalled racer clears the mark.
    {
        SoundLog log;
        // What is checked is that the finish message gets through the observer to the announcer,
        // seen by the announcer's own log line. The mark itself is not looked at here.
        MNotifyRacerFinished(CarOf(1).Handle(), GRacerInfo::kReason_Totalled).Send(kGameplayPort);
        bool reached = false;
        for (const std::string &l : log.End())
            reached = reached || l.rfind("announcer: racer ", 0) == 0;
        EXPECT_TRUE(reached);
    }
    // The player's car totalled: its own line and the music's cue.
    Data().aiRacerJustTotalled = false;
    mStates.clear();
    CarState(0, 1.0f);
    SoundLog log;
    // The same wall collision that was silent a moment ago now speaks, because the damaged car is
    // the player's and no mark is standing.
    mAI->OnCollision(wall);
    EXPECT_EQ(log.Lines(), (Names{"In_CrA", "In_CrB"}));
    EXPECT_TRUE(Data().playerJustTotalled);
}

TEST_F(SpeechWatch, NoCrashLineUnseenNearTheFinishOrBeforeTheRaceRuns) {
    // The hit is hard and fast enough to be called, 500 against a scaler of 100 at 10 m/s, so each
    // silence below comes from the one condition its case changes.
    Sim::Collision::Info wall{};
    wall.type = Sim::Collision::WORLD;
    wall.objA = CarOf(0).Handle();
    wall.impulseA = 500.0f;
    wall.closingVel = UMath::Vector3(0, 0, 10);
    // The race is 1000 m long and GripCommentDistanceThreshold is 50: at 960 m only 40 m are left,
    // and at 1100 m the line is already crossed. A race time of 0.05 s counts as not yet running.
    struct Case {
        const char *what;
        bool inView;
        float driven, raced;
    } const cases[] = {
        {"out of view", false, 0.0f, 10.0f},
        {"within the last 50 m", true, 960.0f, 10.0f},
        {"past the finish", true, 1100.0f, 10.0f},
        {"race timer not running", true, 0.0f, 0.05f},
    };
    for (const Case &c : cases) {
        CarOf(0).mView.mInView = c.inView;
        Racer(0).SetDistDriven(c.driven);
        Racer(0).SetRaceTime(c.raced);
        SoundLog log;
        mAI->OnCollision(wall);
        EXPECT_TRUE(log.Lines().empty()) << c.what;
    }
}

// --- The observer ------------------------------------------------------------

TEST_F(SpeechWatch, ObserverMessagesReachTheAnnouncerOnlyWhenTheyShould) {
    PAAnnouncer &a = *mAI->mPAAnnouncer;
    // A totalled car reaches the announcer whoever drives it and does not count as a
    // disqualification. A blown engine or a false start is stored as the reason, but only for the
    // player, and finishing normally stores none; -1 means no reason.
    struct Case {
        const char *what;
        int racer; // car index
        int reason;
        int disqualified; // the announcer's reason after
        bool totalled;    // RacerTotalled reached
    } const cases[] = {
        {"a computer racer totalled", 1, GRacerInfo::kReason_Totalled, -1, true},
        {"the player's engine blown", 0, GRacerInfo::kReason_EngineBlown, GRacerInfo::kReason_EngineBlown,
         false},
        {"the player's false start", 0, GRacerInfo::kReason_FalseStart, GRacerInfo::kReason_FalseStart,
         false},
        {"the player finishes", 0, GRacerInfo::kReason_Completed, -1, false},
        {"the player totalled", 0, GRacerInfo::kReason_Totalled, -1, true},
        {"a racer's engine blown", 1, GRacerInfo::kReason_EngineBlown, -1, false},
    };
    for (const Case &c : cases) {
        // Put back before every message, so a reason left from the case before cannot pass for a
        // new one.
        a.mPlayerRaceDisqualifyReason = -1;
        SoundLog log;
        MNotifyRacerFinished(CarOf(c.racer).Handle(), c.reason).Send(kGameplayPort);
        bool totalled = false;
        for (const std::string &l : log.End())
            totalled = totalled || l.rfind("announcer: racer ", 0) == 0;
        EXPECT_EQ(a.mPlayerRaceDisqualifyReason, c.disqualified) << c.what;
        EXPECT_EQ(totalled, c.totalled) << c.what;
    }
    // The front end's screen message means the career hub only at 8.
    for (unsigned int control : {8u, 7u, 0u}) {
        SoundLog log;
        // Front end messages go to a port of their own, not to the gameplay port. The third
        // argument is the control number that the observer compares with 8.
        MControlRouteweaver(false, 0, control, 0).Send(EventSys::Hash32("FrontendScreen"));
        bool hub = false;
        for (const std::string &l : log.End())
            hub = hub || l == "speech observer: career hub shown";
        EXPECT_EQ(hub, control == 8u) << control;
    }
}

TEST_F(SpeechWatch, ADragRaceWithoutThePlayersRacerStillTimesTheStaging) {
    MakeRace(GRace::kRaceType_Drag_HeadsUp, 2);
    // The player's car is not among the racers: move it out.
    Car outsider(mLog, 77);
    // The player now drives a car the race status does not know. Its link back to the player is
    // set too, so the staging message can still be recognised as the player's.
    mPlayer->mPlayer.mSimable = &outsider.mSimable;
    outsider.mSimable.mPlayer = &mPlayer->mPlayer;
    // The staging lasts 4 s and PctOfStagingTime is 0.5, so the observer should let go after 2 s.
    // The checks lie on both sides of that: 1.9 s and then 2.1 s.
    MNotifyStagingEntered(outsider.Handle(), 4.0f).Send(kGameplayPort);
    Speech::Observer &o = Observer();
    EXPECT_TRUE(o.mStagingEntered);
    EXPECT_TRUE(o.mDragStaging);
    // The message only notes that staging began; the timer bit is looked for after the first
    // Update, and the time is counted from there.
    o.Update();
    EXPECT_NE(o.mTracking & Speech::Observer::kStagingTimer, 0u);
    After(1.9f);
    o.Update();
    EXPECT_TRUE(o.mStagingEntered) << "half of 4 s has not passed";
    After(0.2f);
    o.Update();
    EXPECT_FALSE(o.mStagingEntered);
    EXPECT_EQ(o.mStagingDuration, 0.0f);
    // The timer bit is checked after one more Update, as the update that ends the staging is not
    // required to clear it yet.
    o.Update();
    EXPECT_EQ(o.mTracking & Speech::Observer::kStagingTimer, 0u);
    // Another racer's staging only marks that some racer stages.
    o.mDragStaging = false;
    // Another car's staging must not start the player's timer, but it does raise the general mark,
    // which was lowered first so that the change can be seen.
    MNotifyStagingEntered(CarOf(1).Handle(), 4.0f).Send(kGameplayPort);
    EXPECT_FALSE(o.mStagingEntered);
    EXPECT_TRUE(o.mDragStaging);
}

// The game-flow controller's drag-staging input is what the observer has
// heard: raised from a staging entered until the staging is left.
TEST_F(SpeechWatch, TheGameFlowControllersDragStagingFollowsTheObserver) {
    MakeRace(GRace::kRaceType_Drag_HeadsUp, 2);
    // The controller writes its results through a mixer block into the array it is pointed at. io
    // and inputs live on the test's stack, and flow uses them at every UpdateMixerOutputs.
    SFXCTL_GameFlow flow;
    Tarvel::DMixIO io;
    int inputs[8] = {};
    io.SetDMixInputPtr(inputs);
    flow.SetDMixIOPtr(&io);
    // 32767 is the full value of an input and 0 is off. The drag mode input stays full through the
    // whole race, while the staging input rises with the message, holds without a new one and
    // falls when staging is left.
    struct Step {
        const char *what;
        int message; // 0 none, 1 staging entered, 2 staging left
        int staging, drag;
    } const steps[] = {{"before staging", 0, 0, 32767},
                       {"a racer stages", 1, 32767, 32767},
                       {"still staging", 0, 32767, 32767},
                       {"staging left", 2, 0, 32767}};
    for (const Step &s : steps) {
        if (s.message == 1)
            MNotifyStagingEntered(CarOf(1).Handle(), 4.0f).Send(kGameplayPort);
        else if (s.message == 2)
            MNotifyExitStaging().Send(kGameplayPort);
        // The inputs change only in this call, so it has to come between the message and the
        // checks.
        flow.UpdateMixerOutputs();
        EXPECT_EQ(inputs[eCTLOUT_DRAGSTAGING], s.staging) << s.what;
        EXPECT_EQ(inputs[eCTLOUT_MODE_DRAG], s.drag) << s.what;
    }
    // Without the watcher nothing stages, whatever was heard.
    MNotifyStagingEntered(CarOf(1).Handle(), 4.0f).Send(kGameplayPort);
    // TearDown deletes the same pointer again, which does nothing as long as the watcher clears it
    // on its way out.
    delete SoundAI::mInstance;
    flow.UpdateMixerOutputs();
    EXPECT_EQ(inputs[eCTLOUT_DRAGSTAGING], 0);
}

TEST_F(SpeechWatch, TheLastLapLineOncePerRaceWhenTheLeaderIsPastFortyPercent) {
    Speech::Observer &o = Observer();
    GRacerInfo &leader = Racer(1);
    // The player gives up first place, so only one racer holds rank 1; two leaders would make the
    // result depend on the order of the racers.
    Racer(0).SetRanking(2);
    leader.SetRanking(1);
    leader.mStats.mLocal.mDistanceDriven = 800.0f;
    // Two of three laps done puts the leader on the last lap.
    leader.mStats.mArbitrated.mLapsCompleted = 2;
    // 35 % is too early and 45 % says the line. At 60 % it has already been said, until the ready
    // message clears the observer's memory and the same 60 % says it again; 80 % is then silent
    // for the same reason as before.
    struct Step {
        float pctLap;
        bool reset; // the racers' ready message first
        bool said;
    } const steps[] = {{35.0f, false, false},
                       {45.0f, false, true},
                       {60.0f, false, false},
                       {60.0f, true, true},
                       {80.0f, false, false}};
    for (const Step &s : steps) {
        leader.mStats.mLocal.mPctLapComplete = s.pctLap;
        if (s.reset)
            MNotifyRacerReady(CarOf(1).Handle()).Send(kGameplayPort);
        // Opened after the ready message, so lines which that message itself asks for are not in
        // the log.
        SoundLog log;
        o.Update();
        const Names lines = log.Lines();
        const bool said = std::find(lines.begin(), lines.end(), "Gp_Prog") != lines.end();
        EXPECT_EQ(said, s.said) << s.pctLap << " " << s.reset;
    }
    // Not on the last lap: nothing.
    o.Reset();
    // After Reset the line could be said again, so the silence at 90 % is due to the lap alone:
    // with one of three laps done, this is the second lap.
    leader.mStats.mArbitrated.mLapsCompleted = 1;
    leader.mStats.mLocal.mPctLapComplete = 90.0f;
    SoundLog log;
    o.Update();
    const Names lines = log.Lines();
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "Gp_Prog"), lines.end());
}

TEST_F(SpeechWatch, OffTrackLinesEveryFramePastTheThresholdsAndTheTimerRestartsOnTheRoad) {
    Speech::Observer &o = Observer();
    Driver &d = CarOf(0).mDriver;
    // The time counts from the first frame beyond 5 m. 1.2 s is past TimeOffTrack 1, the sign of
    // the offset does not matter, and at 3.1 s TimeLostOffTrack 3 is passed too, so both lines
    // come, and come again on the next frame. At 4 m the car is back on the road and the count
    // starts over: after 0.5 s off again nothing is said, after 1.1 s the first line is.
    struct Step {
        float after;  // seconds since the previous step
        float offset; // metres from the road
        Names lines;
    } const steps[] = {
        {0.0f, 6.0f, {}},
        {1.2f, 6.0f, {"Dft_Off"}},
        {0.1f, -6.0f, {"Dft_Off"}},
        {1.8f, 6.0f, {"Dft_Off", "Dft_Lost"}},
        {0.1f, 6.0f, {"Dft_Off", "Dft_Lost"}},
        {0.1f, 4.0f, {}},
        {0.1f, 6.0f, {}},
        {0.5f, 6.0f, {}},
        {0.6f, 6.0f, {"Dft_Off"}},
    };
    int i = 0;
    for (const Step &s : steps) {
        After(s.after);
        d.mOffset = s.offset;
        mAI->mT_reallylowspeed = WorldTimer; // no idle line
        SoundLog log;
        o.Update();
        Names lines;
        // The filler line may be asked for in any update and has nothing to do with leaving the
        // road, so it is left out of the comparison.
        for (const std::string &l : log.Lines())
            if (l != "Gp_Filler")
                lines.push_back(l);
        EXPECT_EQ(lines, s.lines) << "step " << i;
        ++i;
    }
}

TEST_F(SpeechWatch, ATurnAroundIsCalledOnlyWhenItHoldsNearWhereItBegan) {
    // Each frame the road's and the car's headings (degrees about y); the
    // check compares the car with the road, and at the end the car with the
    // road where the check began (as the car faced one frame before).
    struct Frame {
        float road, car;
    };
    // Two cases share these frames so that they differ only in the distance covered: 20 m is
    // beyond MaxRangeFor180 10 and gives no line, 5 m is within it and does.
    const std::vector<Frame> holds = {{0, 0}, {0, 0}, {0, 60}, {0, 78}, {78, 180}, {0, 180}, {0, 180}};
    struct Case {
        const char *what;
        std::vector<Frame> frames;
        float travelled; // metres from the start at the reversal
        bool spin;
    } const cases[] = {
        {"swings back before reversing",
         {{0, 0}, {0, 0}, {0, 60}, {0, 78}, {0, 60}, {0, 180}, {0, 180}},
         0.0f,
         false},
        {"reverses too far from the start", holds, 20.0f, false},
        {"reverses and holds", holds, 5.0f, true},
    };
    // Angles become directions with the sine as x and the cosine as z, so 0 degrees points along
    // +z, the way cars and roads start out, and 90 degrees along +x.
    const float rad = 3.14159265f / 180.0f;
    for (const Case &c : cases) {
        // MakeRace does not touch the observer, so it is reset by hand below; otherwise a check
        // begun in one case could run on into the next.
        MakeRace(GRace::kRaceType_Drift_Race_HeadsUp, 2);
        Speech::Observer &o = Observer();
        o.Reset();
        mAI->mPlayerPos = UMath::Vector3(0, 0, 0);
        bool said = false;
        for (size_t f = 0; f < c.frames.size(); ++f) {
            const Frame &fr = c.frames[f];
            CarOf(0).mDriver.mNav.fForwardVector =
                UMath::Vector3(std::sin(fr.road * rad), 0, std::cos(fr.road * rad));
            CarOf(0).Face(std::sin(fr.car * rad), std::cos(fr.car * rad));
            // The car stays at the start for the first five frames and is moved from the sixth on,
            // when it already faces backwards. The position is written into the watcher directly,
            // as SyncPlayers is not called here.
            if (f >= 5)
                mAI->mPlayerPos = UMath::Vector3(0, 0, c.travelled);
            // Frames are a quarter of a second apart. The last one waits 1.5 s, longer than
            // MaxTimeFor180 of 1 s, so a check still open has to come to its end there.
            After(f + 1 == c.frames.size() ? 1.5f : 0.25f);
            mAI->mT_reallylowspeed = WorldTimer;
            SoundLog log;
            o.Update();
            // The line may come on any frame, so it is gathered over the whole run and judged once
            // at the end.
            for (const std::string &l : log.Lines())
                said = said || l == "In_Spin";
        }
        EXPECT_EQ(said, c.spin) << c.what;
        // Whatever the outcome, the check must be over by the last frame; a bit left standing
        // would carry into the next turn.
        EXPECT_EQ(o.mTracking & Speech::Observer::kTurnAroundReversed, 0u) << c.what;
    }
}

// --- Pre-race topics ------------------------------------------------------------

TEST_F(RaceDay, PreRaceTopicsByRaceAndOpponents) {
    PAAnnouncer &a = *mAI->mPAAnnouncer;
    a.SetSpeakerID(2);
    SpeechOn();
    auto &events = Data().preRaceEvents;
    using Events = std::vector<int>;
    // Copies the list each time it is called, so the comparison sees the present topics and prints
    // them if it fails.
    auto topics = [&] { return Events(events.begin(), events.end()); };
    // A king among the opponents: only the named rival.
    MakeRace(GRace::kRaceType_Circuit_HeadsUp, 4);
    Data().allRaceOpponents.clear();
    Data().allRaceOpponents.push_back({0xB1u, Ruri::Type_Name_Drag_King, true, 0});
    a.StorePreRaceEvents(false);
    EXPECT_EQ(topics(), Events{kSPCH1_EventID_Pre_Ba});
    // A grip race of three or more: the event, then the car class or the
    // handicap, never makes, generations or a car out of its element.
    Data().allRaceOpponents.clear();
    Data().allRaceOpponents.push_back({0xB2u, Ruri::Type_Name_Grip_Ent__1, true, 0});
    // The second topic is drawn at random from those that fit, so the draw is repeated and either
    // of the two is accepted.
    for (int i = 0; i < 8; ++i) {
        a.StorePreRaceEvents(false);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0], kSPCH1_EventID_Pre_Aa);
        EXPECT_TRUE(events[1] == kSPCH1_EventID_Pre_M_Aa || events[1] == kSPCH1_EventID_Pre_HandiA_)
            << events[1];
    }
    // Used topics are left out; with every one used the next race clears the
    // list and picks from them all again.
    MakeRace(GRace::kRaceType_Drag_HeadsUp, 2);
    Data().allRaceOpponents.clear();
    Data().preRaceEventsPlayed.clear();
    Data().preRaceEventsPlayed.push_back(kSPCH1_EventID_Pre_Ba);
    // With no opponents stored and Pre_Ba already used, no topic is left for this drag race and
    // the list stays empty. The trigger below starts the used topics afresh and asks for Pre_Ba
    // once more, which is why the used list again holds just that one.
    a.StorePreRaceEvents(true);
    EXPECT_TRUE(events.empty());
    Speech::Manager::ClearPlayback();
    {
        SoundLog log;
        a.TriggerNISSpeech(0);
        ExpectScheduled(log.End(), {"Pre_Ba 1048576", "Pre_Bb 1 1"}, "the player named; a drag race");
    }
    EXPECT_EQ(Events(Data().preRaceEventsPlayed.begin(), Data().preRaceEventsPlayed.end()),
              Events{kSPCH1_EventID_Pre_Ba});
    // The used list holds ten topics, then starts again.
    for (int i = 0; i < 10; ++i)
        a.StorePreRaceEventsPlayed(kSPCH1_EventID_Pre_Aa);
    // One topic was there already. Nine calls fill the list to ten, and the tenth finds it full,
    // empties it and stores its own, which leaves one.
    EXPECT_EQ(Data().preRaceEventsPlayed.size(), 1u);
    // Leaving the event empties both lists.
    a.ExitEvent();
    EXPECT_TRUE(events.empty() && Data().preRaceEventsPlayed.empty());
    Speech::Manager::ClearPlayback();
    Speech::Manager::Destroy();
}

TEST_F(RaceDay, ADriftRaceAfterItsFirstNamesThePlayerAndTheDragKingIsAWoman) {
    PAAnnouncer &a = *mAI->mPAAnnouncer;
    a.SetSpeakerID(2);
    SpeechOn();
    MakeRace(GRace::kRaceType_Drift_Race_HeadsUp, 2);
    Data().allRaceOpponents.clear();
    Data().allRaceOpponents.push_back({0xC1u, Ruri::Type_Name_Drift_King, true, 0});
    Speech::Manager::ClearPlayback();
    {
        SoundLog log;
        // The pair is compared with the drag race's of the test before: Pre_Ba is the same, and
        // Pre_Bb ends in 2 here where the drag race gave 1.
        a.Play_PreBa_PreBb();
        ExpectScheduled(log.End(), {"Pre_Ba 1048576", "Pre_Bb 1 2"}, "the drift king's pair");
    }
    // Other lines of a topic: the handicap and the event.
    Speech::Manager::ClearPlayback();
    {
        // The three are asked for directly, not through the stored topics. The first two wait in
        // the queue in this order; Pre_Da carries a 0 and must turn up among the refused lines
        // instead.
        SoundLog log;
        a.Play_PreHandiA();
        a.Play_PreHa();
        a.Play_PreDa();
        ExpectScheduled(log.End(), {"Pre_HandiA_ 2", "Pre_Ha 128", "Pre_Da 0"},
                        "no opponent to name: the player's team; no car out of its element");
    }
    Speech::Manager::ClearPlayback();
    Speech::Manager::Destroy();
}

// --- In-race lines -------------------------------------------------------------

TEST_F(RaceDay, InRaceLinesCarryTheirValues) {
    PAAnnouncer &a = *mAI->mPAAnnouncer;
    a.SetSpeakerID(2);
    SpeechOn();
    // Each case brings its own action, which runs only after the race of the case's type and size
    // has been made, the queue emptied and the log opened.
    struct Case {
        const char *what;
        int type, racers;
        std::function<void()> act;
        Names lines;
    };
    // Returns an action to be run later. Angle and time are captured by value because these
    // parameters are gone by the time the action runs.
    const auto launch = [&](float angle, float raced) {
        return [&a, this, angle, raced] {
            mStatus->mRaceMasterTimer.Reset(raced);
            a.OffTheLine(angle);
        };
    };
    // The racers are looked up when the action runs, not when the table is built, since MakeRace
    // replaces them in between. The other car takes the rank the player does not have, so there is
    // always exactly one leader.
    const auto lap = [&](int completed, int rank) {
        return [&a, this, completed, rank] {
            Racer(0).mStats.mArbitrated.mLapsCompleted = completed;
            Racer(0).SetRanking(rank);
            Racer(1).SetRanking(rank == 1 ? 2 : 1);
            a.GripLapFinished();
        };
    };
    const int wheelie = GRace::kRaceType_Drag_Wheelie_HeadsUp, drag = GRace::kRaceType_Drag_HeadsUp,
              circuit = GRace::kRaceType_Circuit_HeadsUp;
    // A wheelie is graded by its angle: 10, 30 and 60 degrees give 8, 16 and 32, and 90 gives 0. A
    // plain drag launch is graded by the time taken: 1, 3 and 5 s give 4, 2 and 1, and 0 s gives
    // 0. Lines with a 0 are expected among the refused. In a race of three laps, finishing a lap
    // gives 4 after the first, 1 after the second and 8 after the third, and a fourth gives no
    // line.
    const Case cases[] = {
        {"a small wheelie", wheelie, 1, launch(10.0f, 1.0f), {"Dg_OffLine 8"}},
        {"a good wheelie", wheelie, 1, launch(30.0f, 1.0f), {"Dg_OffLine 16"}},
        {"a great wheelie", wheelie, 1, launch(60.0f, 1.0f), {"Dg_OffLine 32"}},
        {"a wheelie past upright", wheelie, 1, launch(90.0f, 1.0f), {"Dg_OffLine 0"}},
        {"a quick launch", drag, 2, launch(0.0f, 1.0f), {"Dg_OffLine 4"}},
        {"a fair launch", drag, 2, launch(0.0f, 3.0f), {"Dg_OffLine 2"}},
        {"a slow launch", drag, 2, launch(0.0f, 5.0f), {"Dg_OffLine 1"}},
        {"a launch before the timer runs", drag, 2, launch(0.0f, 0.0f), {"Dg_OffLine 0"}},
        {"half a wheelie race alone", wheelie, 1, [&a] { a.DragRaceHalfComplete(); }, {"Dg_Wheelie 1"}},
        {"half a drag race without an event",
         drag,
         2,
         [&a] {
             // The event is taken away only around this one call and made again at once, as the
             // later cases and TearDown expect one to exist.
             GEvent::Shutdown();
             a.DragRaceHalfComplete();
             GEvent::Init();
         },
         {}},
        {"first lap, leading", circuit, 2, lap(0, 1), {"Gp_LpC 4 128 1"}},
        {"second lap behind", circuit, 2, lap(1, 2), {"Gp_LpC 1 128 2"}},
        {"last lap, leading", circuit, 2, lap(2, 1), {"Gp_LpC 8 128 1"}},
        {"last lap behind a driver of no team", circuit, 2, lap(2, 2), {"Gp_LpC 8 64 2"}},
        {"after the last lap", circuit, 2, lap(3, 1), {}},
        {"the player into a wall at the first bend",
         circuit,
         2,
         [&] {
             // The corner stays in the shared speech data after this case, and the cases after it
             // run with it until a race start resets it, which the check behind the loop confirms.
             Data().ruriPlayerCurrentCornerID = Ruri::Type_CornerID_first;
             a.Play_Crash(2, 2, 1);
         },
         {"In_CrA 2 1 4", "In_CrB 2 1"}},
        {"a racer totalled among three",
         circuit,
         2,
         [&a] { a.Play_Crash(8, 3, 3); },
         {"In_CrA 1 4 4", "In_CrB 1 4"}},
        {"the start of a three-car circuit", circuit, 3, [&a] { a.StartRace(); }, {"In_Start 32 4"}},
        {"the start of a drag race", drag, 2, [&a] { a.StartRace(); }, {"In_Start 64 2"}},
        {"idling", circuit, 2, [&a] { a.Play_InIdle(); }, {"In_Idle 4"}},
        {"lost off the road", circuit, 2, [&a] { a.Play_LostOffTrack(); }, {"Dft_Lost 8"}},
        {"staging's burnout", drag, 2, [&a] { a.EnterStaging(); }, {"DragBurn_ 1"}},
    };
    for (const Case &c : cases) {
        MakeRace(c.type, c.racers);
        Speech::Manager::ClearPlayback();
        SoundLog log;
        // The act comes after the queue has been emptied and the log opened, so both hold this
        // case's lines only.
        c.act();
        ExpectScheduled(log.End(), c.lines, c.what);
    }
    EXPECT_EQ(Data().ruriPlayerCurrentCornerID, Ruri::Type_CornerID_other_generic) << "the start resets it";
    Speech::Manager::ClearPlayback();
    Speech::Manager::Destroy();
}

TEST_F(RaceDay, CornerTriggersUpdateThePlayersCornerAndTheLeaderCallsTheGripCorners) {
    PAAnnouncer &a = *mAI->mPAAnnouncer;
    a.SetSpeakerID(2);
    SpeechOn();
    // The keys are the hashes of the names the corner collections have in the test's vault, so
    // both places must use the same spelling.
    const uint32_t first = Attrib::StringToKey("corner_first"), last = Attrib::StringToKey("corner_last");
    // A drift race: driven the wrong way, nothing is said, the corner is kept.
    MakeRace(GRace::kRaceType_Drift_Race_HeadsUp, 2);
    mAI->mPlayerSpeed = 60.0f;
    CarOf(0).mHuman.mWrongWay = true;
    {
        Speech::Manager::ClearPlayback();
        SoundLog log;
        // The trigger is passed with the car that crossed it; the announcer finds out from the key
        // which bend it is and whether it is a speech trigger at all.
        a.CornerTriggerEnter(CarOf(0).Handle(), first);
        ExpectScheduled(log.End(), {}, "the wrong way");
    }
    EXPECT_EQ(Data().ruriPlayerCurrentCornerID, Ruri::Type_CornerID_first);
    CarOf(0).mHuman.mWrongWay = false;
    {
        Speech::Manager::ClearPlayback();
        SoundLog log;
        a.CornerTriggerEnter(CarOf(0).Handle(), last);
        ExpectScheduled(log.End(), {"Df_Crnr 2 1 2"}, "the right way");
    }
    EXPECT_EQ(Data().ruriPlayerCurrentCornerID, Ruri::Type_CornerID_last);
    {
        Speech::Manager::ClearPlayback();
        SoundLog log;
        // This collection has a bend number but lacks the other field that both corner collections
        // set to 1, so it is passed over. The second call is a proper trigger crossed by a
        // computer racer, which says nothing in a drift race.
        a.CornerTriggerEnter(CarOf(0).Handle(), Attrib::StringToKey("no_speech"));
        a.CornerTriggerEnter(CarOf(1).Handle(), first);
        ExpectScheduled(log.End(), {}, "not a speech trigger; not the player");
    }
    // A grip race: the leader's first bend on the first lap and last bend on
    // the last lap; the player behind says nothing there.
    MakeRace(GRace::kRaceType_Circuit_HeadsUp, 2);
    Racer(0).SetRanking(2);
    Racer(1).SetRanking(1);
    Racer(1).mStats.mLocal.mDistanceDriven = 50.0f;
    // The leader speaks at the first bend with 0 laps done and at the last bend with 2 of 3 done.
    // The player in second place, the last bend on the first lap and the first bend on the last
    // lap are all silent. Both expected lines end in 0, so they are looked for among the refused
    // lines and not in the queue.
    struct Step {
        int racer;
        uint32_t trigger;
        int leaderLaps;
        Names lines;
    } const steps[] = {
        {1, first, 0, {"Gp_Prog 1 0"}}, {0, first, 0, {}}, {1, last, 0, {}},
        {1, last, 2, {"Gp_Prog 4 0"}},  {1, first, 2, {}},
    };
    for (const Step &s : steps) {
        // Set for each step, because the lap decides whether the same trigger speaks.
        Racer(1).mStats.mArbitrated.mLapsCompleted = s.leaderLaps;
        Speech::Manager::ClearPlayback();
        SoundLog log;
        a.CornerTriggerEnter(CarOf(s.racer).Handle(), s.trigger);
        ExpectScheduled(log.End(), s.lines,
                        std::to_string(s.racer) + " " + std::to_string(s.trigger) + " " +
                            std::to_string(s.leaderLaps));
    }
    Speech::Manager::ClearPlayback();
    Speech::Manager::Destroy();
}

// --- The announcer's state and parameters --------------------------------------

// --- After the race --------------------------------------------------------------

// A career race day with its event, for the post-race lines.
class PostRace : public RaceDay {
protected:
    // The event's heats, now in heat `current`.
    static void Heats(int heats, int current) {
        GEvent::Get()->SetHeats(heats, true);
        // In spite of its name, IsValidHeat moves the event on by one heat, so it is called
        // current + 1 times: Heats(3, 2) calls it three times and ends in the last of three heats.
        // On an event already in use call Reset first, or the steps add to where it stood.
        for (int i = 0; i <= current; ++i)
            GEvent::Get()->IsValidHeat();
    }
};

TEST_F(PostRace, EachRaceAndResultAgainstTheLinesAndValues) {
    IsSpeechEnabled = 1;
    Speech::Manager::Init(Speech::SPEECH_GAME_MODE);
    PAAnnouncer &a = *mAI->mPAAnnouncer;
    a.SetSpeakerID(2);
    constexpr int W = GRacerInfo::kReason_CrossedFinish, F = GRacerInfo::kReason_FalseStart,
                  B = GRacerInfo::kReason_EngineBlown;
    // The player's time is 10 s, so the other time gives the margin: 11.5 is a gap of 1.5 s and
    // value 1, 12 is 2 s and value 2, 16 is 6 s and value 4. At 21 the gap of 11 s is past
    // FinishTimeMargin 10, and the winner and margin lines drop out. For events of several heats
    // the result is spoken only in the last one, so heat 2 of 3 speaks and heat 1 does not.
    const struct Case {
        const char *what;
        int type, heats, heat;
        int playerRank, playerReason;
        float otherTime; // the computer racer next in the result (the player: 10 s)
        int disqualified;
        float trackRecord;
        Names lines;
    } cases[] = {
        {"a close grip win",
         GRace::kRaceType_Circuit_HeadsUp,
         1,
         0,
         1,
         W,
         11.5f,
         -1,
         0.0f,
         {"Pst_Woohoo 0", "Pst_Winner 2097152", "Pst_WG 1 1", "Pst_Ext 64 4 2"}},
        {"a grip win by 2 s",
         GRace::kRaceType_Circuit_HeadsUp,
         1,
         0,
         1,
         W,
         12.0f,
         -1,
         0.0f,
         {"Pst_Woohoo 0", "Pst_Winner 2097152", "Pst_WG 1 2", "Pst_Ext 64 4 2"}},
        {"a grip win by 6 s",
         GRace::kRaceType_Circuit_HeadsUp,
         1,
         0,
         1,
         W,
         16.0f,
         -1,
         0.0f,
         {"Pst_Woohoo 0", "Pst_Winner 2097152", "Pst_WG 1 4", "Pst_Ext 64 4 2"}},
        {"a grip win past the margin",
         GRace::kRaceType_Circuit_HeadsUp,
         1,
         0,
         1,
         W,
         21.0f,
         -1,
         0.0f,
         {"Pst_Woohoo 0", "Pst_Ext 64 4 2"}},
        {"a grip loss to an unnamed racer",
         GRace::kRaceType_Circuit_HeadsUp,
         1,
         0,
         2,
         W,
         9.0f,
         -1,
         0.0f,
         {"Pst_Winner 2097152", "Pst_WG 2 1", "Pst_Ext 64 4 2"}},
        {"a grip track record",
         GRace::kRaceType_Circuit_HeadsUp,
         1,
         0,
         1,
         W,
         11.0f,
         -1,
         5.0f,
         {"Pst_Woohoo 0", "Pst_Rec 1 0 4", "Pst_Ext 64 4 2"}},
        {"an unfinished grip race", GRace::kRaceType_Circuit_HeadsUp, 1, 0, 2, 0, 9.0f, -1, 0.0f, {}},
        {"a drag tournament won",
         GRace::kRaceType_Drag_HeadsUp,
         3,
         2,
         1,
         W,
         11.0f,
         -1,
         0.0f,
         {"Pst_Woohoo 0", "Pst_Winner 2097152", "Pst_Wdg 1 0 1", "Pst_Ext 64 1 1"}},
        {"a drift tournament lost",
         GRace::kRaceType_Drift_Race_HeadsUp,
         3,
         2,
         2,
         W,
         9.0f,
         -1,
         0.0f,
         {"Pst_Winner 2097152", "Pst_Wd 2 2 0", "Pst_Ext 64 2 1"}},
        {"a one-race drag event",
         GRace::kRaceType_Drag_HeadsUp,
         1,
         0,
         2,
         W,
         9.0f,
         -1,
         0.0f,
         {"Pst_DragTrnyA 0", "Pst_DragTrnyB 1"}},
        {"a one-race drift event",
         GRace::kRaceType_Drift_Race_HeadsUp,
         1,
         0,
         1,
         W,
         11.0f,
         -1,
         0.0f,
         {"Pst_DriftTrnyA 0", "Pst_DriftTrnyB 1"}},
        {"a false start in a tournament's last race",
         GRace::kRaceType_Drag_HeadsUp,
         3,
         2,
         2,
         F,
         9.0f,
         F,
         0.0f,
         {"Pst_DisqA 2", "Pst_Ext 64 1 1"}},
        {"a blown engine in a one-race event",
         GRace::kRaceType_Drag_HeadsUp,
         1,
         0,
         2,
         B,
         9.0f,
         B,
         0.0f,
         {"Pst_DisqA 1", "Pst_DisqB 0"}},
        {"a drag race not finished, not disqualified",
         GRace::kRaceType_Drag_HeadsUp,
         1,
         0,
         2,
         0,
         9.0f,
         -1,
         0.0f,
         {}},
        {"a tournament's earlier heat", GRace::kRaceType_Drag_HeadsUp, 3, 1, 1, W, 11.0f, -1, 0.0f, {}},
        {"a speed challenge", GRace::kRaceType_SpeedChallenge_HeadsUp, 1, 0, 1, W, 11.0f, -1, 0.0f, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // One event serves all cases, so the heat reached in the case before has to be wiped
        // before Heats steps forward again.
        GEvent::Get()->Reset();
        Heats(c.heats, c.heat);
        MakeRace(c.type, 2);
        // The summary is kept from race to race, so the record is written in every case, 0
        // included; otherwise the record case would affect all those after it.
        mSummary.mIndex.mTrackRecord = c.trackRecord;
        Racer(0).mStats.mArbitrated.mPointTotal = 8.0f;
        Racer(0).SetRanking(c.playerRank);
        Racer(1).SetRanking(c.playerRank == 1 ? 2 : 1);
        Racer(0).mStats.mArbitrated.mFinishReason = c.playerReason;
        Racer(1).mStats.mArbitrated.mFinishReason = W;
        Racer(1).SetRaceTime(c.otherTime);
        // Written straight into the announcer, as if the disqualification had come earlier in the
        // race, so the lines of that moment are not in this log.
        a.mPlayerRaceDisqualifyReason = c.disqualified;
        Speech::Manager::ClearPlayback();
        SoundLog log;
        a.RaceFinished();
        // The log shows every line asked for, refused or not; the check after it shows which of
        // them the manager really took.
        EXPECT_EQ(log.Values(), c.lines);
        // The speech manager holds them but for a line with a value of 0.
        Names held;
        for (const std::string &l : c.lines)
            if ((l + " ").find(" 0 ") == std::string::npos)
                held.push_back(l);
        EXPECT_EQ(QueuedRequests(), held);
        // RaceFinished uses the reason up, so it cannot colour the next race.
        EXPECT_EQ(a.mPlayerRaceDisqualifyReason, -1);
    }
    Speech::Manager::Destroy();
}

// The event's results: the player's event ranking and group, then the
// computer racers of the player's group (group 0 until the player's entry is
// met); a named winner counts a win in the hub and is the one named.
TEST_F(PostRace, TheEventsResultsByGroupAndTheNamedWinner) {
    PAAnnouncer &a = *mAI->mPAAnnouncer;
    a.SetSpeakerID(2);
    MakeRace(GRace::kRaceType_Circuit_HeadsUp, 2);
    Heats(1, 0);
    GOpponentManager &opponents = *GOpponentManager::sOpponentManager;
    struct Entry {
        uint32_t character; // 0: the player
        int ranking, group;
    } const entries[] = {{0xB1u, 1, 0}, {0, 2, 1}, {0xB2u, 1, 1}, {0xB3u, 1, 2}};
    for (unsigned int i = 0; i < std::size(entries); ++i) {
        const Entry &e = entries[i];
        GIOpponent *o = e.character ? opponents.CreateLocalAI(e.character, 0x7100u + i, static_cast<int>(i))
                                    : opponents.CreateLocalHuman("me", 0x7100u + i);
        ASSERT_NE(o, nullptr);
        // The local human has to be tied to the player object to be known as the player's entry.
        // The cast is to a reference, so a wrong type would throw and not pass unnoticed.
        if (!e.character)
            dynamic_cast<GLocalHumanOpponent &>(*o).SetPlayer(&mPlayer->mPlayer);
        GEvent::Get()->AddOpponent(o);
        GEvent::HeatStats *total = GEvent::Get()->GetStat(o, GEvent::kTotalColumn);
        ASSERT_NE(total, nullptr);
        // The results are written into the total column, where RaceFinished reads the ranking and
        // group of the whole event.
        total->mRanking = e.ranking;
        total->mGroup = static_cast<uint8_t>(e.group);
    }
    auto &race = Data().allRaceOpponents;
    race.clear();
    race.push_back({0xB1u, Ruri::Type_Name_Drift_Ent__1, false, 0});
    race.push_back({0xB2u, Ruri::Type_Name_Grip_Ent__1, false, 0});
    race.push_back({0xB3u, Ruri::Type_Name_SC_Ent__1, false, 0});
    // The hub's list uses keys other than the race's for the same names, so the wins checked below
    // can only have been matched by name.
    auto &hub = Data().namedHubOpponents;
    hub.clear();
    hub.push_back({0xC1u, Ruri::Type_Name_Grip_Ent__1, 0});
    hub.push_back({0xC2u, Ruri::Type_Name_Drift_Ent__1, 0});
    // The computer racer wins by 1 s, 9 against the player's 10.
    Racer(0).SetRanking(2);
    Racer(1).SetRanking(1);
    Racer(0).mStats.mArbitrated.mFinishReason = GRacerInfo::kReason_CrossedFinish;
    Racer(1).mStats.mArbitrated.mFinishReason = GRacerInfo::kReason_CrossedFinish;
    Racer(1).SetRaceTime(9.0f);
    SoundLog log;
    a.RaceFinished();
    const Names lines = log.Values();
    // The manager outlives the test, so the opponents made here are removed once the lines have
    // been read.
    opponents.RemoveAllOpponents();
    EXPECT_EQ(Data().playerRankInLastRaceEvent, 2);
    EXPECT_TRUE(race[0].inLastRace) << "before the player's entry: compared with group 0";
    EXPECT_EQ(race[0].rankInLastRace, 1);
    EXPECT_TRUE(race[1].inLastRace) << "the player's group";
    EXPECT_EQ(race[1].rankInLastRace, 1);
    EXPECT_FALSE(race[2].inLastRace) << "another group";
    EXPECT_EQ(hub[0].numWinsInThisHub, 1);
    EXPECT_EQ(hub[1].numWinsInThisHub, 1);
    // Both 0xB1 and 0xB2 are ranked first and each counts a win in the hub, but only one can be
    // named as the winner: the first of them in the event's order.
    EXPECT_EQ(a.GetRuriNamedWinnerOfLastRace(), Ruri::Type_Name_Drift_Ent__1);
    EXPECT_EQ(lines, (Names{"Pst_Winner " + std::to_string(Ruri::Type_Name_Drift_Ent__1), "Pst_WG 1 1",
                            "Pst_Ext 64 4 2"}))
        << "a recorded name";
}

TEST_F(PostRace, PracticeAndEarlierHeatsKeepTheirStateAndADisqualifiedWinnerHearsNoClosingLine) {
    PAAnnouncer &a = *mAI->mPAAnnouncer;
    a.SetSpeakerID(2);
    MakeRace(GRace::kRaceType_Drag_HeadsUp, 2);
    Heats(3, 2);
    // Values a race would not leave by chance, so it can be seen whether RaceFinished touched
    // them.
    Data().numConsecutivePinkSlips = 3;
    Data().lastRaceWasPinkSlip = true;
    Data().playerRankInLastRaceEvent = 5;
    Racer(0).SetRanking(1);
    Racer(0).mStats.mArbitrated.mFinishReason = GRacerInfo::kReason_CrossedFinish;
    {
        // A practice race: nothing at all.
        mHub->SetPracticeMode(true);
        a.mPlayerRaceDisqualifyReason = GRacerInfo::kReason_FalseStart;
        // In practice RaceFinished leaves before it changes anything: even the disqualification
        // reason stays, which it otherwise sets back to -1.
        SoundLog log;
        a.RaceFinished();
        EXPECT_EQ(log.Values(), Names{});
        EXPECT_EQ(Data().numConsecutivePinkSlips, 3);
        EXPECT_TRUE(Data().lastRaceWasPinkSlip);
        EXPECT_EQ(Data().playerRankInLastRaceEvent, 5);
        EXPECT_EQ(a.mPlayerRaceDisqualifyReason, GRacerInfo::kReason_FalseStart);
        mHub->SetPracticeMode(false);
    }
    {
        // An earlier heat: the streak is kept (broken here), nothing said.
        GEvent::Get()->Reset();
        // Heat 1 of 3 is not the last. The pink slip streak is dealt with in every heat, while the
        // event ranking is written only at the end and so stays 5.
        Heats(3, 1);
        SoundLog log;
        a.RaceFinished();
        EXPECT_EQ(log.Values(), Names{});
        EXPECT_EQ(Data().numConsecutivePinkSlips, 0);
        EXPECT_FALSE(Data().lastRaceWasPinkSlip);
        EXPECT_EQ(Data().playerRankInLastRaceEvent, 5);
        EXPECT_EQ(a.mPlayerRaceDisqualifyReason, -1);
    }
    // A false start in the drag tournament's last race, which another
    // player at this console won: disqualification, winner and win.
    GEvent::Get()->Reset();
    Heats(3, 2);
    // The winner's car is given a second human player on this console. That changes the lines:
    // Pst_DisqC follows the disqualification, and the closing Pst_Ext is not asked for.
    Fakes::PlayerEntity other(mLog, true, 1);
    other.mPlayer.mSimable = &CarOf(1).mSimable;
    CarOf(1).mSimable.mPlayer = &other.mPlayer;
    Racer(0).SetRanking(2);
    Racer(1).SetRanking(1);
    Racer(0).mStats.mArbitrated.mFinishReason = 0;
    Racer(1).mStats.mArbitrated.mFinishReason = GRacerInfo::kReason_CrossedFinish;
    SoundLog log;
    // This is spoken at once, which gives the Dg_Disq line, and the reason is kept for
    // RaceFinished, which speaks of it again after the race.
    a.PlayerDisqualified(GRacerInfo::kReason_FalseStart);
    a.RaceFinished();
    // The second player lives on this test's stack and dies before the cars do, so the car must
    // let go of it here.
    CarOf(1).mSimable.mPlayer = nullptr;
    EXPECT_EQ(log.Values(), (Names{"Dg_Disq 2", "Pst_DisqC", "Pst_Winner 2097152", "Pst_Wdg 1 0 1"}));
}

// --- In the hub ----------------------------------------------------------------

TEST_F(PostRace, TheHubGreetingFromTheRace) {
    PAAnnouncer &a = *mAI->mPAAnnouncer;
    a.SetSpeakerID(2);
    // The hub of the fixture has no OrgBody of its own, and the announcer then answers with this
    // organisation, so it turns up in nearly all expected lines.
    const std::string org = std::to_string(Ruri::Type_OrgBody_SC_King);
    const Names closing = {"Hub_Int_", "Hub_E_ " + org, "Hub_Exit_ " + org};
    // Adds the three closing lines that every greeting here ends with, so that an expected list
    // names only what differs.
    auto with = [&](Names lines) {
        lines.insert(lines.end(), closing.begin(), closing.end());
        return lines;
    };
    {
        // Not a career hub: nothing.
        GHub other;
        mGame.SetCurrentHub(&other);
        SoundLog log;
        a.EnterHub();
        EXPECT_EQ(log.Values(), Names{});
        mGame.SetCurrentHub(mHub.get());
    }
    // The same hub again keeps its named list: the career's progress when it
    // changed, a named rival once per hub (not played here: no sample data,
    // so the chain goes on), then (a king hub, not a tier) only the hub's
    // standing (no thresholds: 60 % or more).
    Data().mCurrentHubKey = mHub->GetCollectionKey();
    Data().namedHubOpponents.clear();
    Data().namedHubOpponents.push_back({0xC1u, Ruri::Type_Name_Drag_Ent__1, 0});
    const std::string ab = "Hub_Ab 2 " + org + " " + std::to_string(Ruri::Type_TrksOwned_60__or_more);
    const std::string prog = "Hub_Prog_ " + org + " " + std::to_string(Ruri::Type_HubsOwned___40_);
    // The loop enters the hub twice with nothing changed in between. Progress and the named rival
    // belong to the first entry only, and the standing is asked for both times.
    for (const Names &expected :
         {with({prog, "Hub_Ba_ 2 " + std::to_string(Ruri::Type_Name_Drag_Ent__1), ab}), with({ab})}) {
        SoundLog log;
        a.EnterHub();
        EXPECT_EQ(log.Values(), expected);
    }
    EXPECT_EQ(Data().namedHubOpponents.size(), 1u);
    // A named racer totalled in a won event: the crash and the defeat, and no
    // closing Hub_E_ after the defeat was asked for.
    Data().ruriNamedDriverTotalledInLastRace = Ruri::Type_Name_Drift_Ent__1;
    Data().ruriModeOfLastRace = Ruri::Type_RecentRM_drift;
    Data().playerRankInLastRaceEvent = 1;
    {
        SoundLog log;
        a.EnterHub();
        const Names lines = log.Values();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "Hub_EntCrash " + std::to_string(Ruri::Type_Name_Drift_Ent__1));
        // Hub_E_ is normally one of the three closing lines; it is the only one that falls away
        // here, and Hub_Exit_ still ends the greeting.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Hub_E_ " + org), 0)
            << ::testing::PrintToString(lines);
        EXPECT_EQ(lines.back(), "Hub_Exit_ " + org);
    }
    EXPECT_EQ(Data().ruriNamedDriverTotalledInLastRace, 0) << "consumed by the hub entry";
}

// The greeting from the map: each state of the career against the lines
// asked for on a first and a second entry (the closing three left out).
// Speech is off, so no line plays and every step the chain reaches asks.
TEST_F(PostRace, TheHubGreetingFromTheMapByCareerState) {
    PAAnnouncer &a = *mAI->mPAAnnouncer;
    a.SetSpeakerID(2);
    FE::Career::FECareer::CreateInstance();
    // This flag makes the announcer treat the visit as one from the map and not from a race. It
    // sits in a shared object, so the end of the test lowers it again.
    FE::Career::FECareer::sInstance->mHubEnteredFromCarSelect = true;
    GHub newTier(0x2C7020C7u), dragKing(0x882A5A72u), challenge(Attrib::StringToKey("challenge_day"));
    GTier showdownTier(0x446F3129u);
    auto v = [](int n) { return std::to_string(n); };
    const std::string map = v(Ruri::Type_FromRaceOrMap_from_map);
    const std::string low = v(Ruri::Type_WinLoseRatio___50_);
    const std::string most = v(Ruri::Type_TrksOwned_60__or_more);
    // The two lines every visit from the map ends in before the closing three. A case adds in
    // front of them what is special to it.
    auto hubLines = [&](int org) {
        return Names{"Hub_Aa_ " + map + " " + v(org) + " 0", "Hub_Ab " + map + " " + v(org) + " " + most};
    };
    auto then = [](Names first, const Names &rest) {
        first.insert(first.end(), rest.begin(), rest.end());
        return first;
    };
    const int tier1 = Ruri::Type_OrgBody_Tier_1, sc = Ruri::Type_OrgBody_SC_King,
              drag = Ruri::Type_OrgBody_Drag_King;
    // The showdown tier asks for 10 hubs won and 5 dominated. 9 is 90 % of 10, and 4 is accepted
    // for 90 % of 5, which is 4.5, so the share is rounded down. With 8 won the invitation does
    // not come. For the grip records the target is 10: 9 brings the elite invitation and 8 does
    // not.
    const struct Case {
        const char *what;
        GHub *hub;
        GTier *tier;
        uint32_t won, dominated, gripRecords;
        Names first, second;
    } cases[] = {
        {"the first day of a new tier: once per organisation", &newTier, nullptr, 0, 0, 0,
         then({"Hub_NO " + v(tier1) + " 0 " + low}, hubLines(tier1)), hubLines(tier1)},
        {"a challenge opens a tier too", &challenge, nullptr, 0, 0, 0,
         then({"Hub_NO " + v(sc) + " 0 " + low}, hubLines(sc)), hubLines(sc)},
        {"a drag king's day, always just begun (no kings beaten: no progress line)", &dragKing, nullptr, 0, 0,
         0,
         then({"Hub_Kings_ " + map + " " + v(Ruri::Type_KingHubID_King_Hub___Drag) + " " +
               v(Ruri::Type_TrksOwned_0_19_)},
              hubLines(drag)),
         then({"Hub_Kings_ " + map + " " + v(Ruri::Type_KingHubID_King_Hub___Drag) + " " +
               v(Ruri::Type_TrksOwned_0_19_)},
              hubLines(drag))},
        {"a showdown tier at 90 % of both targets: invited once", mHub.get(), &showdownTier, 9, 4, 0,
         then({"Hub_SDInvite " + v(Ruri::Type_RepPointValue_ShowDown_1_Hub)}, hubLines(sc)), hubLines(sc)},
        {"one target short of 90 %", mHub.get(), &showdownTier, 8, 4, 0, hubLines(sc), hubLines(sc)},
        {"grip records at 90 %: the elite invitation once", mHub.get(), &showdownTier, 0, 0, 9,
         then({"Hub_EliteInvt " + v(Ruri::Type_RepPointValue_GripThreshold)}, hubLines(sc)), hubLines(sc)},
        {"grip records short of it", mHub.get(), &showdownTier, 0, 0, 8, hubLines(sc), hubLines(sc)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Forgets what has been announced, so that each case begins with a true first entry. The
        // counts on the tier and the game are not part of that data and are written for each case.
        Data().Default();
        mGame.SetCurrentHub(c.hub);
        mGame.SetCurrentTier(c.tier);
        showdownTier.mHubWonCount = c.won;
        showdownTier.mHubDominatedCount = c.dominated;
        mGame.mGripTrackRecordCount = c.gripRecords;
        Data().playerRankInLastRaceEvent = 1;
        for (const Names *expected : {&c.first, &c.second}) {
            SoundLog log;
            a.EnterHub();
            Names lines = log.Values();
            // The closing three lines are cut off below. Without this check a shorter list would
            // make the size wrap round to a huge number.
            ASSERT_GE(lines.size(), 3u);
            EXPECT_EQ(lines.back(), "Hub_Exit_ " + std::to_string(a.GetOrgBody()));
            lines.resize(lines.size() - 3);
            EXPECT_EQ(lines, *expected);
        }
        if (c.hub == &dragKing) {
            // The drag king's line comes on both entries, so the value stored for it does not keep
            // it from being repeated.
            EXPECT_EQ(Data().ruriTracksOwnedValue_HubKings, Ruri::Type_TrksOwned_0_19_)
                << "stored as announced";
        }
    }
    // Tier and hubs are locals of this test, so the game has to let go of them before they are
    // destroyed.
    mGame.SetCurrentTier(nullptr);
    mGame.mGripTrackRecordCount = 0;
    mGame.SetCurrentHub(mHub.get());
    FE::Career::FECareer::sInstance->mHubEnteredFromCarSelect = false;
}

// From the race: the invitations (elite before showdown) and the career's
// progress come before the hub's standing, and say nothing new on a second
// entry.
TEST_F(PostRace, TheRaceChainsInvitationsAndProgressOncePerValue) {
    PAAnnouncer &a = *mAI->mPAAnnouncer;
    a.SetSpeakerID(2);
    GTier showdownTier(0x446F3129u);
    // Both showdown targets are met in full and the grip records stand at 9 of 10, so both
    // invitations are due at once and their order can be checked.
    showdownTier.mHubWonCount = 10;
    showdownTier.mHubDominatedCount = 5;
    mGame.SetCurrentTier(&showdownTier);
    mGame.mGripTrackRecordCount = 9;
    const std::string org = std::to_string(Ruri::Type_OrgBody_SC_King);
    const std::string ab = "Hub_Ab 2 " + org + " " + std::to_string(Ruri::Type_TrksOwned_60__or_more);
    const Names expected[] = {{"Hub_EliteInvt " + std::to_string(Ruri::Type_RepPointValue_GripThreshold),
                               "Hub_SDInvite " + std::to_string(Ruri::Type_RepPointValue_ShowDown_1_Hub),
                               "Hub_Prog_ " + org + " " + std::to_string(Ruri::Type_HubsOwned___40_), ab},
                              {ab}};
    // Nothing changes between the two entries, so whatever is absent from the second was held back
    // because its value had been announced already.
    for (const Names &lines : expected) {
        SoundLog log;
        a.EnterHub();
        Names said = log.Values();
        ASSERT_GE(said.size(), 3u);
        said.resize(said.size() - 3);
        EXPECT_EQ(said, lines);
    }
    EXPECT_EQ(Data().ruriHubsOwnedValue, Ruri::Type_HubsOwned___40_);
    mGame.SetCurrentTier(nullptr);
    mGame.mGripTrackRecordCount = 0;
}

// Cars the player brings to the hub for the first time: each car's type
// announced once (its first non-generic type field), with its class; a
// challenge hub says nothing of them.
TEST_F(PostRace, TheNewCarLinesOncePerCarType) {
    PAAnnouncer &a = *mAI->mPAAnnouncer;
    a.SetSpeakerID(2);
    using FE::Career::FECareer;
    FECareer::CreateInstance();
    FECareer &career = *FECareer::sInstance;
    // Cars brought to the hub are looked at only when it is entered from car select, so the flag
    // has to be up before EnterHub.
    career.mHubEnteredFromCarSelect = true;
    FEPlayerCarDB &stable = DALTest::EnsureProfile().GetCarStable();
    const char *cars[] = {"new_b", "new_c"};
    // A car needs two records: the car itself, whose key leads to the vehicle in the test's vault,
    // and a career record joined to it by handle. Only then is it put in one of the hub's car
    // slots.
    for (int slot = 0; slot < 2; ++slot) {
        FECarRecord *car = stable.CreateNewCarRecord();
        FECareerRecord *record = stable.CreateNewCareerRecord();
        ASSERT_TRUE(car && record);
        car->VehicleKey = Attrib::StringToKey(cars[slot]);
        car->CareerHandle = record->Handle;
        career.SetCarHandle(car->Handle, 0, FE::Career::HUBTYPE_CAREER,
                            static_cast<FE::Career::DAL_HUB_CARS>(slot));
    }
    Data().Default();
    // Default does not empty this list, and it is what remembers the car types already announced.
    Data().hubCCParmPairList.clear();
    auto v = [](int n) { return std::to_string(n); };
    const std::string org = v(Ruri::Type_OrgBody_SC_King), map = v(Ruri::Type_FromRaceOrMap_from_map);
    const Names hub = {"Hub_Aa_ " + map + " " + org + " 0",
                       "Hub_Ab " + map + " " + org + " " + v(Ruri::Type_TrksOwned_60__or_more)};
    auto then = [](Names first, const Names &rest) {
        first.insert(first.end(), rest.begin(), rest.end());
        return first;
    };
    const std::string good = "Hub_Ca_ " + v(Ruri::Type_GoodOrBad_good);
    // new_b has type A 1, which is generic and passed over, and type B 4, so Hub_Cc2 4 is asked;
    // its class 2 comes out as muscle. new_c has only type C 2, so Hub_Cc3 2, and its class 3
    // comes out as tuner. One car is announced per entry, which is why the second waits for the
    // second visit and the third visit has none.
    const Names entries[] = {then({good, "Hub_Cc2 4", "Hub_Cd " + v(Ruri::Type_CarClass_muscle)}, hub),
                             then({good, "Hub_Cc3 2", "Hub_Cd " + v(Ruri::Type_CarClass_tuner)}, hub), hub};
    for (const Names &expected : entries) {
        SoundLog log;
        a.EnterHub();
        Names lines = log.Values();
        ASSERT_GE(lines.size(), 3u);
        lines.resize(lines.size() - 3);
        EXPECT_EQ(lines, expected);
    }
    // Still true after both types were announced: the answer tells that such cars are there, not
    // that there is anything left to say.
    EXPECT_TRUE(a.PlayerBringsNewCarToHub());
    // Emptied again so that both cars would be news once more; the silence below then comes from
    // the challenge hub and not from the list.
    Data().hubCCParmPairList.clear();
    GHub challenge(Attrib::StringToKey("challenge_day"));
    mGame.SetCurrentHub(&challenge);
    {
        SoundLog log;
        a.EnterHub();
        const Names lines = log.Lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Hub_Ca_"), 0) << ::testing::PrintToString(lines);
    }
    mGame.SetCurrentHub(mHub.get());
    // The career and the profile outlive this test, so the slots are emptied first and the cars
    // and career records they point to are deleted after that.
    for (int slot = 0; slot < 2; ++slot)
        career.SetCarHandle(FECareer::kNoCar, 0, FE::Career::HUBTYPE_CAREER,
                            static_cast<FE::Career::DAL_HUB_CARS>(slot));
    stable.DeleteAllCars();
    stable.DeleteAllCareerRecords();
    career.mHubEnteredFromCarSelect = false;
    EXPECT_FALSE(a.PlayerBringsNewCarToHub());
}

// The career's hubs owned (won of the career's race days) and kings beaten
// (a king's tier dominated; the showdown king first).
TEST_F(PostRace, HubsOwnedAndKingsDefeatedFromTheCareersRecords) {
    PAAnnouncer &a = *mAI->mPAAnnouncer;
    GameplayTest::CareerGame career;
    // Four race days make the shares easy to work out: each one won is 25 %.
    const uint32_t hubs[] = {0x2C7020C7u, 0x882A5A72u, 0xEAF49F10u, Attrib::StringToKey("challenge_day")};
    for (uint32_t key : hubs)
        career.AddHub(key);
    // The career double takes the place of the fixture's game, and the hub and tier lists are then
    // built from what has been added to it.
    GTorquewayGame::mObj = &career;
    career.StandAt(career.GetHub(hubs[0]));
    GCareer::BuildHubList();
    GCareer::BuildTierList();
    // 0 and 1 won are 0 and 25 %, in the band up to 40. 2 and 3 won are 50 and 75 %, in the band
    // from 41 to 85. All 4 are 100 %, in the band from 86.
    const struct Owned {
        int won;
        int want;
    } owned[] = {{0, Ruri::Type_HubsOwned___40_},
                 {1, Ruri::Type_HubsOwned___40_},
                 {2, Ruri::Type_HubsOwned___85__or___41_},
                 {3, Ruri::Type_HubsOwned___85__or___41_},
                 {4, Ruri::Type_HubsOwned___86_}};
    for (const Owned &c : owned) {
        // Every flag is written in each round, the 0s too, so the number won is exactly the case's
        // and does not build up.
        for (int i = 0; i < 4; ++i)
            GCareer::GetHubSaveFromKey(hubs[i])->mFlags = i < c.won ? GCareerItemSaveInfo::kFlag_Won : 0u;
        EXPECT_EQ(a.GetRuriHubsOwned(), c.want) << c.won << " of 4 won";
    }
    EXPECT_EQ(a.GetKingsDefeated(), 0) << "no king's tier known";
    career.AddTier(0xB770D315u);
    career.AddTier(0xF76227D9u);
    EXPECT_EQ(a.GetKingsDefeated(), 0) << "neither tier dominated";
    // Each of these tiers has a single race day in the vault, so a count of 1 makes the tier
    // dominated.
    career.GetTier(0xB770D315u)->mHubDominatedCount = 1;
    EXPECT_EQ(a.GetKingsDefeated(), Ruri::Type_KingsDefeated_1_mode_king);
    career.GetTier(0xF76227D9u)->mHubDominatedCount = 1;
    // The mode king is still beaten as well; the showdown king takes precedence when both are.
    EXPECT_EQ(a.GetKingsDefeated(), Ruri::Type_KingsDefeated_Showdown_King);
    career.StandAt(nullptr);
    EXPECT_EQ(a.GetRuriHubsOwned(), 0) << "no current hub";
    EXPECT_EQ(a.GetKingsDefeated(), 0);
    // The global pointer must leave the local career before that is destroyed. It is set once more
    // after ForgetCareer, so that TearDown finds the fixture's game whatever that call does to the
    // pointer.
    GTorquewayGame::mObj = &mGame;
    GameplayTest::ForgetCareer();
    GTorquewayGame::mObj = &mGame;
}

// The speech manager's request queue as lines: each event's name and the
// values after its speaker.
Names QueuedRequests() {
    Names out;
    // Only the waiting requests are read, and nothing is taken out. A test that wants the next
    // lines alone must call ClearPlayback itself.
    const auto &q = Speech::Manager::mEvents[Speech::kRequests];
    for (int i = 0; i < q.count; ++i) {
        const Speech::ScheduledSpeechEvent *ev = q.items[i];
        // An event not found in the table is shown as "?" without values, so it fails a comparison
        // with a readable text and is not read through a null record.
        const Speech::SpeechEventRecord *r = Speech::Manager::FindEvent(ev->iid);
        std::string line = r ? r->name : "?";
        unsigned int bytes = 0;
        // GetData is not a const member, hence the cast; the data is only read here.
        const auto *words =
            static_cast<const int32_t *>(const_cast<Speech::ScheduledSpeechEvent *>(ev)->GetData(&bytes));
        // The record gives the size in bytes, and word 0 is the speaker. A record of 16 bytes has
        // four words, so three values follow the name.
        for (int w = 1; r && w < r->bytes / 4; ++w)
            line += " " + std::to_string(words[w]);
        out.push_back(line);
    }
    return out;
}

// Speech on: a line the manager takes stops the chain; a line with a value
// of 0 is refused and the chain goes on. Each entry against what is queued.
TEST_F(PostRace, TheRaceChainStopsAtTheFirstLineTakenByTheSpeechManager) {
    PAAnnouncer &a = *mAI->mPAAnnouncer;
    a.SetSpeakerID(2);
    IsSpeechEnabled = 1;
    Speech::Manager::Init(Speech::SPEECH_GAME_MODE);
    GHub showdown(0xEAF49F10u), tier(0x2C7020C7u);
    auto v = [](int n) { return std::to_string(n); };
    const std::string race = v(Ruri::Type_FromRaceOrMap_from_race),
                      most = v(Ruri::Type_TrksOwned_60__or_more);
    const std::string drag = v(Ruri::Type_Name_Drag_Ent__1);
    // The closing lines are queued even when the chain stopped early, so they come after every
    // entry's own line.
    auto closing = [&](int org) { return Names{"Hub_Int_", "Hub_E_ " + v(org), "Hub_Exit_ " + v(org)}; };
    auto then = [](Names first, const Names &rest) {
        first.insert(first.end(), rest.begin(), rest.end());
        return first;
    };
    const int tier1 = Ruri::Type_OrgBody_Tier_1, sc = Ruri::Type_OrgBody_SC_King;
    // In the tier hub the second entry finds the rival already named. It asks for the team line
    // Hub_Bc, which is refused because the player has no team, and so goes on to the standing,
    // Hub_Ab. In the showdown hub the progress line is taken first, so the rival has to wait for
    // the second entry and the standing for the third.
    const struct Case {
        const char *what;
        GHub *hub;
        std::vector<Names> entries;
    } cases[] = {
        {"a showdown hub's progress, then (unchanged) the rival and the standing",
         &showdown,
         {then({"Hub_SDH_ " + race + " " + v(Ruri::Type_SDHid_SDH_Tier_1) + " " + most}, closing(sc)),
          then({"Hub_Ba_ " + race + " " + drag}, closing(sc)),
          then({"Hub_Ab " + race + " " + v(sc) + " " + most}, closing(sc))}},
        {"a named rival once, then in a tier hub the team (no team: refused)",
         &tier,
         {then({"Hub_Ba_ " + race + " " + drag}, closing(tier1)),
          then({"Hub_Ab " + race + " " + v(tier1) + " " + most}, closing(tier1))}},
        {"a named rival once, then outside a tier only the standing",
         mHub.get(),
         {then({"Hub_Ba_ " + race + " " + drag}, closing(sc)),
          then({"Hub_Ab " + race + " " + v(sc) + " " + most}, closing(sc))}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Data().Default();
        Data().hubBaParmPairList.clear();
        // Set to the value the career has now, so the progress line has nothing new to say and
        // does not take the place of the rival.
        Data().ruriHubsOwnedValue = Ruri::Type_HubsOwned___40_;
        mGame.SetCurrentHub(c.hub);
        Data().mCurrentHubKey = c.hub->GetCollectionKey();
        Data().namedHubOpponents.clear();
        Data().namedHubOpponents.push_back({0xC1u, Ruri::Type_Name_Drag_Ent__1, 0});
        for (size_t e = 0; e < c.entries.size(); ++e) {
            SoundLog log;
            a.EnterHub();
            // The lines asked for include the refused ones, which the queue cannot show; both are
            // needed to see that Hub_Bc was tried.
            const Names asked = log.Lines();
            EXPECT_EQ(QueuedRequests(), c.entries[e]) << "entry " << e + 1;
            // The queue holds the lines of one entry only, so it is emptied before the next visit.
            Speech::Manager::ClearPlayback();
            const bool bc = std::count(asked.begin(), asked.end(), "Hub_Bc") != 0;
            EXPECT_EQ(bc, e == 1 && c.hub == &tier) << "entry " << e + 1;
        }
    }
    // The last case is the fixture's hub, and the rival was named there, so its key is the one
    // remembered.
    EXPECT_EQ(Data().lastHubWhereHub_BaTriggered, mHub->GetCollectionKey());
    mGame.SetCurrentHub(mHub.get());
    Speech::Manager::Destroy();
}

// The hub statistics: the win-lose ratio from the career's mode records by
// the hub's organisation, the elite candidates, and a mode king's tracks
// owned from its two events.
TEST_F(PostRace, HubStatisticsFromTheCareerAndTheHubsEvents) {
    PAAnnouncer &a = *mAI->mPAAnnouncer;
    GHub tier1(0x2C7020C7u), dragKing(0x882A5A72u);
    struct Record {
        int mode, races, wins;
    };
    // For the drag king only the records of mode 3 matter: 10 of 10 is 100 %, 6 of 10 is 60 %, and
    // ten wins in mode 1 alone count for nothing. For the tier the modes are added up: 2 of 4 is
    // 50 %, still the lowest band, and 9 of 10 is 90 %, the top of the middle one. No races at all
    // also gives the lowest band.
    const struct RatioCase {
        GHub *hub;
        std::vector<Record> records;
        int want;
    } ratios[] = {
        {&dragKing, {{3, 10, 10}}, Ruri::Type_WinLoseRatio___91_},
        {&dragKing, {{3, 10, 6}, {1, 10, 10}}, Ruri::Type_WinLoseRatio___90__or___51_},
        {&dragKing, {{1, 10, 10}}, Ruri::Type_WinLoseRatio___50_},
        {&tier1, {{1, 2, 2}, {3, 2, 0}}, Ruri::Type_WinLoseRatio___50_},
        {&tier1, {{1, 2, 2}, {3, 2, 1}, {4, 6, 6}}, Ruri::Type_WinLoseRatio___90__or___51_},
        {&tier1, {}, Ruri::Type_WinLoseRatio___50_},
    };
    for (const RatioCase &c : ratios) {
        // The counts add up from call to call, so each case starts from an empty career.
        GCareer::ResetCareerData();
        for (const Record &r : c.records)
            for (int i = 0; i < r.races; ++i)
                GCareer::CountModeRace(r.mode, i < r.wins);
        mGame.SetCurrentHub(c.hub);
        EXPECT_EQ(a.GetWinLoseRatio(), c.want) << c.hub->GetOrgBody() << " " << c.records.size();
    }
    GCareer::ResetCareerData();

    // Every mode at 90 % of its threshold is a candidate; one is drawn.
    mGame.SetCurrentHub(mHub.get());
    GTier tier(0x446F3129u);
    mGame.SetCurrentTier(&tier);
    // With true the showdown value for the tier is asked for, and it comes back even with no hubs
    // won; whether the target has been reached is a separate question, answered by the Exceed
    // functions.
    EXPECT_EQ(a.GetRepPointValue(true), Ruri::Type_RepPointValue_ShowDown_1_Hub);
    EXPECT_EQ(a.GetRepPointValue(false), 0);
    EXPECT_FALSE(a.ExceedEliteHubRepValue());
    // The targets in the vault are 20 drag and 30 drift records, so 18 and 27 are exactly 90 % and
    // both modes become candidates.
    mGame.mDragTrackRecordCount = 18;
    mGame.mDriftTrackRecordCount = 27;
    bool seen[2] = {};
    // The choice between the two is random. If it is even, the chance that 64 draws never show one
    // of them is far too small to matter, so the check after the loop does not fail by luck.
    for (int i = 0; i < 64; ++i) {
        const int value = a.GetRepPointValue(false);
        ASSERT_TRUE(value == Ruri::Type_RepPointValue_DragThreshold ||
                    value == Ruri::Type_RepPointValue_DriftThreshold)
            << value;
        seen[value == Ruri::Type_RepPointValue_DriftThreshold] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]) << "both candidates drawn";
    EXPECT_TRUE(a.ExceedEliteHubRepValue());
    mGame.mDragTrackRecordCount = mGame.mDriftTrackRecordCount = 0;
    mGame.SetCurrentTier(nullptr);
    EXPECT_EQ(a.GetRepPointValue(true), 0) << "no tier";
    EXPECT_FALSE(a.ExceedSDHubRepValue());

    // A mode king: its first event won owns most, the second only the start.
    mGame.SetCurrentHub(&dragKing);
    EXPECT_EQ(a.GetTracksOwned(kSPCH1_EventID_Hub_Kings_), 0);
    // The second of the king's two events is won first and gives only the lowest value. Adding the
    // first event raises it to the highest, so that event is the one that counts most.
    dragKing.SetRaceWon(0xA9368E4Cu);
    EXPECT_EQ(a.GetTracksOwned(kSPCH1_EventID_Hub_Kings_), Ruri::Type_TrksOwned_0_19_);
    dragKing.SetRaceWon(0x312D46CCu);
    EXPECT_EQ(a.GetTracksOwned(kSPCH1_EventID_Hub_Kings_), Ruri::Type_TrksOwned_60__or_more);
    EXPECT_EQ(a.GetTracksOwned(kSPCH1_EventID_Hub_Int_), 0) << "not a tracks-owned line";
    mGame.SetCurrentHub(mHub.get());
    EXPECT_EQ(a.GetTracksOwned(kSPCH1_EventID_Hub_Kings_), 0) << "not a king's day";
}

// A catalogue of the fixture's races for the hubs' event hashes, while it lasts.
class RaceCatalogue {
public:
    // The new database puts itself into the global pointer, which is why the result of new is not
    // kept. The one that was there before is remembered and comes back at the end.
    RaceCatalogue() : mSaved(GRaceDatabase::mObj) { new GRaceDatabase(); }
    ~RaceCatalogue() {
        delete GRaceDatabase::mObj;
        GRaceDatabase::mObj = mSaved;
    }
    // A copy would delete the database and restore the pointer a second time, so copying is ruled
    // out.
    RaceCatalogue(const RaceCatalogue &) = delete;
    RaceCatalogue &operator=(const RaceCatalogue &) = delete;

private:
    GRaceDatabase *mSaved;
};

// The first showdown king's events ranked in the day's order (the day's own
// first event, which the king does not list, ranked last every time): the
// first listed event whose ranking decides gives the value.
TEST_F(PostRace, TheShowdownKingsProgressFromTheFirstListedEventNotWon) {
    PAAnnouncer &a = *mAI->mPAAnnouncer;
    // Made before any hub, so it is there when the hubs turn their race keys into event hashes,
    // and it is destroyed after them.
    const RaceCatalogue catalogue;
    const int start = Ruri::Type_TrksOwned_0_19_, most = Ruri::Type_TrksOwned_60__or_more,
              some = Ruri::Type_TrksOwned_20_59_;
    // A listed event raced but not won gives the lowest value, wherever it comes, as in 1 3 0 0 0.
    // An event not raced decides by its place: second in line gives the middle value and fifth the
    // highest, while 1 1 0 0 0 gives 0. With all five won nothing is left to decide and the value
    // is 0 again.
    const struct Case {
        std::vector<int> rankings; // of the five listed events, in order; 0 unraced
        int want;
    } cases[] = {
        {{0, 0, 0, 0, 0}, start}, {{2, 1, 1, 1, 1}, start}, {{1, 0, 0, 0, 0}, some},
        {{1, 3, 0, 0, 0}, start}, {{1, 1, 0, 0, 0}, 0},     {{1, 1, 1, 2, 0}, start},
        {{1, 1, 2, 0, 0}, start}, {{1, 1, 1, 1, 0}, most},  {{1, 1, 1, 1, 4}, start},
        {{1, 1, 1, 1, 1}, 0},
    };
    for (const Case &c : cases) {
        // A new hub for every case, as rankings stay with the hub once they are set.
        GHub king(0xD8243C7Cu);
        ASSERT_TRUE(king.IsCareerHub());
        ASSERT_EQ(king.GetNumEvents(false), 6u);
        // Event 0 of the day is not on the king's list. It is given a bad ranking so that any use
        // of it would pull the result down to the lowest value.
        king.SetEventData(king.GetEventHash(0), 1, 5);
        for (size_t i = 0; i < c.rankings.size(); ++i) {
            // The listed events start at index 1 of the day, behind the extra one, so ranking i
            // belongs to event i + 1.
            const uint32_t hash = king.GetEventHash(static_cast<int>(i) + 1);
            ASSERT_NE(hash, 0u) << "event " << i + 1 << " is a race";
            // A ranking of 0 stands for not raced, which is shown by writing no result at all.
            if (c.rankings[i] != 0)
                king.SetEventData(hash, 1, c.rankings[i]);
        }
        mGame.SetCurrentHub(&king);
        EXPECT_EQ(a.GetKingHubID(), Ruri::Type_KingHubID_King_Hub___SDK1);
        EXPECT_EQ(a.GetTracksOwned(kSPCH1_EventID_Hub_Kings_), c.want)
            << ::testing::PrintToString(c.rankings);
    }
    mGame.SetCurrentHub(mHub.get());
}

// The showdown day's line from the race: its share of the dominate
// threshold, else 0-19 % when exactly one event is won; 0-19 % is said on
// every entry, any other value only when it changed.
TEST_F(PostRace, TheShowdownDaysLineFromTheRaceRepeatsOnlyTheStart) {
    PAAnnouncer &a = *mAI->mPAAnnouncer;
    a.SetSpeakerID(2);
    const RaceCatalogue catalogue;
    GHub day(0x5DD504CFu);
    ASSERT_TRUE(day.IsCareerHub());
    ASSERT_EQ(day.GetNumEvents(true), 2u);
    mGame.SetCurrentHub(&day);
    ASSERT_EQ(a.GetShowdownHubID(), Ruri::Type_SDHid_SDH_Tier_3);
    // The hub counts as the same one as before and no value has been announced yet, so the first
    // step starts from nothing.
    Data().mCurrentHubKey = day.GetCollectionKey();
    Data().ruriTracksOwnedValue_HubSDH = 0;
    auto line = [](int t) {
        return "Hub_SDH_ " + std::to_string(Ruri::Type_FromRaceOrMap_from_race) + " " +
               std::to_string(Ruri::Type_SDHid_SDH_Tier_3) + " " + std::to_string(t);
    };
    // Enters the hub and returns its Hub_SDH_ line. It must occur exactly once: none or several
    // both come back as "none", so a doubled line also fails.
    auto said = [&] {
        SoundLog log;
        a.EnterHub();
        const Names lines = log.Values();
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string &l) { return l.rfind("Hub_SDH_ ", 0) == 0; }) == 1
                   ? *std::find_if(lines.begin(), lines.end(),
                                   [](const std::string &l) { return l.rfind("Hub_SDH_ ", 0) == 0; })
                   : std::string("none");
    };
    // The scores add up against a threshold of 1000: 500 is half and reaches 0.5, another 300
    // makes 800 and reaches 0.8. Below that the single event won gives the lowest value, which is
    // repeated on every entry, whereas the higher two are said once and then kept quiet.
    const struct Step {
        const char *what;
        int score;        // added to the day's score
        int firstRanking; // of the day's first event; 0 unraced
        std::string want;
    } steps[] = {
        {"nothing won", 0, 0, "none"},
        {"one event won", 0, 1, line(Ruri::Type_TrksOwned_0_19_)},
        {"one event won again", 0, 1, line(Ruri::Type_TrksOwned_0_19_)},
        {"half the threshold", 500, 1, line(Ruri::Type_TrksOwned_20_59_)},
        {"half the threshold again", 0, 1, "none"},
        {"most of it", 300, 1, line(Ruri::Type_TrksOwned_60__or_more)},
        {"most of it again", 0, 1, "none"},
    };
    for (const Step &s : steps) {
        // Adds to the score already there; a step with 0 leaves the share as it was, which is how
        // the "again" steps work.
        day.AppendScore(0, s.score);
        if (s.firstRanking)
            day.SetEventData(day.GetEventHash(0), 1, s.firstRanking);
        EXPECT_EQ(said(), s.want) << s.what;
        // The stored value follows the present one after every entry, whether or not the line was
        // said.
        EXPECT_EQ(Data().ruriTracksOwnedValue_HubSDH, a.GetTracksOwned(kSPCH1_EventID_Hub_SDH_)) << s.what;
    }
    mGame.SetCurrentHub(mHub.get());
}

// Needs no race or vault, so it is a plain test: each row sets a generated constant beside the
// number listed for it.
TEST(SpeechParameters, TheGeneratedEnumerationsCarryTheListedValues) {
    struct Row {
        const char *name;
        int generated, listed;
    } const rows[] = {
#include "SpeechParameterValues.inc"
    };
    // Guards the loop below, which would also pass on a shortened or empty list.
    EXPECT_EQ(std::size(rows), 167u);
    for (const Row &r : rows)
        EXPECT_EQ(r.generated, r.listed) << r.name;
}

TEST_F(SpeechWatch, RecordedNamesByVoiceEventAndLastRace) {
    PAAnnouncer &a = *mAI->mPAAnnouncer;
    // The answer depends on the voice, the event and the name together. Voice 2 has the drift king
    // for Pre_Ba but not for Hub_Ba_, and voice 1 has none of the names tried. For Hub_EntDefeat
    // and Hub_EntLose the mode of the last race counts too: the same name is there for mode 4 and
    // not for 1, or for 8 and not for 16. In_Start names nobody.
    struct Case {
        int speaker;
        SPCHType_1_EventID event;
        Ruri::Type_Name name;
        int lastRace; // Type_RecentRM
        bool recorded;
    } const cases[] = {
        {2, kSPCH1_EventID_Hub_Ba_, Ruri::Type_Name_Drag_Ent__1, 0, true},
        {2, kSPCH1_EventID_Hub_Ba_, Ruri::Type_Name_Drift_King, 0, false},
        {2, kSPCH1_EventID_Pre_Ba, Ruri::Type_Name_Drift_King, 0, true},
        {3, kSPCH1_EventID_Hub_Pnk, Ruri::Type_Name_SC_King, 0, true},
        {3, kSPCH1_EventID_Pst_Winner, Ruri::Type_Name_Grip_King, 0, false},
        {3, kSPCH1_EventID_Pst_Winner, Ruri::Type_Name_Showdown_King, 0, true},
        {4, kSPCH1_EventID_Hub_EntCrash, Ruri::Type_Name_Grip_King, 0, true},
        {4, kSPCH1_EventID_Hub_EntDefeat, Ruri::Type_Name_Grip_Ent__2, 4, true},
        {4, kSPCH1_EventID_Hub_EntDefeat, Ruri::Type_Name_Grip_Ent__2, 1, false},
        {3, kSPCH1_EventID_Hub_EntLose, Ruri::Type_Name_Showdown_Ent__4, 8, true},
        {3, kSPCH1_EventID_Hub_EntLose, Ruri::Type_Name_Showdown_Ent__4, 16, false},
        {1, kSPCH1_EventID_Pst_Winner, Ruri::Type_Name_Drag_Ent__1, 0, false},
        {2, kSPCH1_EventID_In_Start, Ruri::Type_Name_Drag_Ent__1, 0, false},
    };
    for (const Case &c : cases) {
        a.SetSpeakerID(c.speaker);
        // Written in every case because it stays in the shared data; 0 stands for cases where the
        // mode plays no part.
        Data().ruriModeOfLastRace = c.lastRace;
        EXPECT_EQ(a.HaveSamplesForThisRacer(c.event, c.name), c.recorded)
            << c.speaker << " " << c.event << " " << c.name;
    }
}

TEST_F(SpeechWatch, FullListsDropTheEntryWithAMessageNamingTheList) {
    auto &hub = Data().namedHubOpponents;
    hub.clear();
    // The list holds 23 entries. The keys run from 1 to 23, so the last one shows afterwards
    // whether anything was overwritten.
    for (int i = 0; i < 23; ++i)
        ASSERT_TRUE(Speech::StoreIn(hub, Speech::SpeechHubOpponentInfo{static_cast<uint32_t>(i + 1), 2, 0},
                                    "namedHubOpponents"));
    // The output is captured here directly and not with SoundLog, which would throw this message
    // away because it does not begin with "Sound: ".
    const int printing = EnableReleasePrintf;
    EnableReleasePrintf = 1;
    testing::internal::CaptureStdout();
    // The 24th entry is turned away: the function returns false, the size stays at 23 and the last
    // key is still 23, not 99.
    EXPECT_FALSE(Speech::StoreIn(hub, Speech::SpeechHubOpponentInfo{99u, 2, 0}, "namedHubOpponents"));
    const std::string out = testing::internal::GetCapturedStdout();
    EnableReleasePrintf = printing;
    EXPECT_EQ(hub.size(), 23u);
    EXPECT_EQ(hub.back().attribKey, 23u);
    EXPECT_EQ(out, "AUD: the speech list namedHubOpponents is full: an entry is dropped\n");
    hub.clear();
}

TEST_F(SpeechWatch, RandomOpponentsComeOnlyFromTheEventsTableAndNeverAGhost) {
    PAAnnouncer &a = *mAI->mPAAnnouncer;
    auto &race = Data().allRaceOpponents;
    race.clear();
    race.push_back({0xA1u, Ruri::Type_Name_Drag_Ent__1, true, 0});
    // No visible computer racer has that character: it counts as a ghost.
    EXPECT_TRUE(a.IsRacerAGhost(0xA1u));
    // The character is in the list but counts as a ghost, so this event gets no key, shown as 0.
    EXPECT_EQ(a.GetRandomNamedRaceOpponentKey(kSPCH1_EventID_Pre_Ha), 0u);
    EXPECT_EQ(a.GetRandomNamedRaceOpponentKey(kSPCH1_EventID_In_Start), 0u) << "not an opponent line";
    a.SetSpeakerID(2);
    // For this event the same character is returned although it counts as a ghost; what decides
    // here is whether the voice has the name recorded, as the change to voice 1 shows.
    EXPECT_EQ(a.GetRandomNamedRaceOpponentKey(kSPCH1_EventID_Pre_Ba), 0xA1u) << "recorded for voice 2";
    a.SetSpeakerID(1);
    EXPECT_EQ(a.GetRandomNamedRaceOpponentKey(kSPCH1_EventID_Pre_Ba), 0u) << "voice 1 has no names";
    EXPECT_FALSE(a.IsKingOpponentInRace());
    // One king among the opponents is enough; the ordinary racer stays in the list beside him.
    race.push_back({0xA2u, Ruri::Type_Name_Grip_King, true, 0});
    EXPECT_TRUE(a.IsKingOpponentInRace());
    race.clear();
    // Without a race status everything is a ghost.
    mStatus.reset();
    EXPECT_TRUE(a.IsRacerAGhost(0xA1u));
}

// Each getter against what it reads, and 0 without its race status.
TEST_F(SpeechWatch, ParameterValuesFromTheRaceAndZeroWithoutIt) {
    PAAnnouncer &a = *mAI->mPAAnnouncer;
    GRacerInfo &leader = Racer(0);
    leader.mStats.mLocal.mDistanceDriven = 10.0f;
    // A one-lap race: the first lap is the last.
    mSummary.mIndex.mNumLaps = 1;
    EXPECT_EQ(a.GetRuriLeaderCurrentLap(), Ruri::Type_CurrentLap_Last);
    mSummary.mIndex.mNumLaps = 4;
    struct Lap {
        // Of four laps, 0, 1, 2 and 3 completed are the first, second, some other and last lap.
        // With all 4 completed there is no current lap and the value is 0.
        int completed, value;
    } const laps[] = {{0, Ruri::Type_CurrentLap_1st},
                      {1, Ruri::Type_CurrentLap_2nd},
                      {2, Ruri::Type_CurrentLap_other},
                      {3, Ruri::Type_CurrentLap_Last},
                      {4, 0}};
    for (const Lap &l : laps) {
        leader.mStats.mArbitrated.mLapsCompleted = l.completed;
        EXPECT_EQ(a.GetRuriLeaderCurrentLap(), l.value) << l.completed;
    }
    EXPECT_EQ(a.GetRuriNumRacers(), Ruri::Type_NumberOfCars_MoreThanOne);
    EXPECT_EQ(a.GetRuriRaceMode(), Ruri::Type_RecentRM_grip);
    // Win margins: exactly 2 and 6 take the higher band.
    struct Margin {
        float seconds;
        int value;
    } const margins[] = {{0.0f, 0}, {0.5f, 1}, {2.0f, 2}, {5.9f, 2}, {6.0f, 4}};
    for (const Margin &m : margins)
        EXPECT_EQ(a.GetRuriWinMargin(m.seconds), m.value) << m.seconds;
    // Speeds in miles an hour from the watcher.
    struct Speed {
        float mph;
        int value;
    } const speeds[] = {{4.9f, 0}, {5.0f, 1}, {50.0f, 1}, {50.5f, 2}, {100.0f, 2}, {101.0f, 4}};
    for (const Speed &s : speeds) {
        mAI->mPlayerSpeed = s.mph;
        EXPECT_EQ(a.GetRuriPlayerSpeed(), s.value) << s.mph;
    }
    // Drift angle and speed against the tuning's ideal (40 degrees) and bands.
    EXPECT_EQ(a.GetRuriDriftAngle(40.0f), 1);
    EXPECT_EQ(a.GetRuriDriftAngle(32.0f), 2);
    EXPECT_EQ(a.GetRuriDriftAngle(20.0f), 4);
    EXPECT_EQ(a.GetRuriDriftAngle(19.0f), 0);
    EXPECT_EQ(a.GetRuriDriftSpeed(80.0f, 80.0f), 1);
    EXPECT_EQ(a.GetRuriDriftSpeed(39.0f, 80.0f), 0);
    // One number is fed to three getters in turn, and each knows only its own: 74 and 1034 are
    // disqualification reasons and mean nothing as severity or progress, while 1 to 4 mean nothing
    // as a reason. Severity falls as the number rises, 4, 2, 1, 0, and progress doubles, 1, 2, 4,
    // 8.
    struct Plain {
        int in, severity, disqualifier, progress;
    } const plain[] = {{74, 0, 1, 0}, {1034, 0, 2, 0}, {1, 4, 0, 1},
                       {2, 2, 0, 2},  {3, 1, 0, 4},    {4, 0, 0, 8}};
    for (const Plain &p : plain) {
        a.mPlayerRaceDisqualifyReason = p.in;
        a.mPlayerDriftProgress = p.in;
        EXPECT_EQ(a.GetRuriCrashSeverity(p.in), p.severity) << p.in;
        EXPECT_EQ(a.GetRuriDisqualifier(), p.disqualifier) << p.in;
        EXPECT_EQ(a.GetRuriPlayerDriftProgress(), p.progress) << p.in;
    }
    // No drag boost with high revs: too much burnout.
    CarState(0, 0.0f);
    // The burnout is judged from the engine of the car's sound state, which is why the player's
    // car needed one first.
    mStates.back()->mEngine.mRPMPct = 0.8f;
    EXPECT_EQ(a.GetRuriBurnout(), Ruri::Type_Burnout_too_much);
    mStates.back()->mEngine.mRPMPct = 0.2f;
    EXPECT_EQ(a.GetRuriBurnout(), Ruri::Type_Burnout_none);
    // A drift race counts one car whatever the grid.
    MakeRace(GRace::kRaceType_Drift_Race_HeadsUp, 3);
    EXPECT_EQ(a.GetRuriNumRacers(), Ruri::Type_NumberOfCars_One);
    EXPECT_EQ(a.GetRuriRaceMode(), Ruri::Type_RecentRM_drift);
    EXPECT_EQ(a.GetRuriGirlOrLight(), Ruri::Type_GirlOrLight_Flag_girl);
    // Without a race status, hub or racer each getter answers 0.
    mStatus.reset();
    // The speed comes from the watcher and not from the race status, so it has to be set to 0 by
    // hand for this getter to answer 0 with the others.
    mAI->mPlayerSpeed = 0.0f;
    const int zeros[] = {a.GetRuriRaceMode(),
                         a.GetRuriRaceCount(),
                         a.GetRuriNumRacers(),
                         a.GetRuriLeaderCurrentLap(),
                         a.GetRuriPlayerSpeed(),
                         a.GetRuriScoreCompare(),
                         a.GetRuriRacerInfo(0xA1u, Speech::eRacerName),
                         a.GetRuriRacerTeam(nullptr),
                         a.GetRuriRacerMaleOrFemale(nullptr),
                         a.GetRuriRacerName(nullptr)};
    for (size_t i = 0; i < std::size(zeros); ++i)
        EXPECT_EQ(zeros[i], 0) << "getter " << i;
}

} // namespace

// The start's messages as the race scripts post them: the race started and
// each racer ready at the line. The player's ready message calls the drag
// tree in a drag race, the countdown in any other; a computer racer's calls
// nothing; the countdown asked for twice is queued once.
TEST_F(PostRace, TheStartsMessagesQueueTheCountdownOrTheDragTree) {
    mAI->mPAAnnouncer->SetSpeakerID(2);
    IsSpeechEnabled = 1;
    Speech::Manager::Init(Speech::SPEECH_GAME_MODE);
    const int drag = GRace::kRaceType_Drag_HeadsUp, circuit = GRace::kRaceType_Circuit_HeadsUp;
    // Builds the expected text for a given number-of-cars value, so the cases name only what
    // differs between them.
    const auto countdown = [](int cars) {
        return "CountDown_ " + std::to_string(Ruri::Type_GirlOrLight_Light_tree) + " " + std::to_string(cars);
    };
    const std::string tree = "DragTree_ " + std::to_string(Ruri::Type_GirlOrLight_Light_tree);
    // The car is looked up when the message is posted. The table is filled before MakeRace runs
    // for the case, so a handle taken now would belong to a car that no longer exists by then.
    const auto ready = [this](int car) {
        return [this, car] { MNotifyRacerReady(CarOf(car).Handle()).Send(kGameplayPort); };
    };
    const auto started = [] { MNotifyRaceStarted().Send(kGameplayPort); };
    struct Case {
        const char *what;
        int type, racers;
        std::vector<std::function<void()>> posts;
        Names queued;
    };
    // The race start and the player's ready message each ask for the countdown, yet a circuit
    // queues it once. In the drag race the start still queues the countdown and the player's ready
    // message adds the tree behind it. A computer racer's ready message adds nothing, whether it
    // comes before or after the player's.
    const Case cases[] = {
        {"a three-car circuit starts",
         circuit,
         3,
         {started},
         {countdown(Ruri::Type_NumberOfCars_MoreThanOne)}},
        {"the player ready in a circuit", circuit, 2, {ready(0)}, {countdown(Ruri::Type_NumberOfCars_Two)}},
        {"the player ready in a drag race", drag, 2, {ready(0)}, {tree}},
        {"a computer racer ready", circuit, 2, {ready(1)}, {}},
        {"a circuit starts and every racer is ready",
         circuit,
         2,
         {started, ready(0), ready(1)},
         {countdown(Ruri::Type_NumberOfCars_Two)}},
        {"a drag race starts and every racer is ready",
         drag,
         2,
         {started, ready(1), ready(0)},
         {countdown(Ruri::Type_NumberOfCars_Two), tree}},
    };
    for (const Case &c : cases) {
        // The race is made first and the queue emptied after that, so nothing from the case before
        // can be taken for a result of these posts.
        MakeRace(c.type, c.racers);
        Speech::Manager::ClearPlayback();
        for (const auto &post : c.posts)
            post();
        // An exact comparison, so a countdown queued twice or the two lines in the wrong order
        // would fail.
        EXPECT_EQ(QueuedRequests(), c.queued) << c.what;
    }
    Speech::Manager::ClearPlayback();
    Speech::Manager::Destroy();
}
